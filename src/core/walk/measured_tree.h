#pragma once

#include "core/rows/file_row.h"
#include "core/walk/file_system.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// The folders under a report's paths with the facts of every entry, read on all cores and kept
// compactly: an entry costs 32 bytes and its name, so a million files take some fifty megabytes
// where a list of path strings would take three times as much.
//
// The walk lists every folder it can reach once, whatever path leads there. Which of several
// paths to one folder the rows are named by is decided afterwards by expand(), in the order of
// the window's own single-threaded walk, so both always agree on it however the threads ran.
class MeasuredTree
{
public:
    static constexpr quint32 None = 0xFFFFFFFF;
    // The folder that holds the paths given, each under its whole path as its name.
    static constexpr quint32 Top = 0;

    struct Entry
    {
        qint64 length = NotMeasured; // bytes, 0 for a folder; NotMeasured when unreadable
        qint64 modified = 0;         // seconds since the epoch
        qint32 nanoseconds = 0;      // of the modification time
        quint32 nameOffset = 0;      // into the names of its folder
        quint32 nameLength = 0;
        quint32 folder = None; // a folder entry's listing
        bool isFolder = false;
        bool expanded = false; // the rows below this folder are named through this entry
    };

    struct Folder
    {
        QByteArray names;
        std::vector<Entry> entries;
        bool readable = false;
        // The entry that expands it, once expand() has run.
        quint32 parent = None;
        quint32 parentEntry = None;

        QByteArrayView name(const Entry& entry) const
        {
            return QByteArrayView(names.constData() + entry.nameOffset, entry.nameLength);
        }
    };

    // Called now and then during the walk with the entries found so far and a folder in hand.
    using Progress = std::function<void(qsizetype entries, const QByteArray& folder)>;

    MeasuredTree();

    // Adds a path given to the report and returns its entry in Top, or None when the file
    // system does not know it.
    quint32 addPath(const QByteArray& path);
    // Lists every folder below the folders added, on all cores.
    void walk(const Progress& progress);
    // Walks the folder of a Top entry again in memory, in the order of the window's walk, and
    // marks the entries the rows are named through. A folder already expanded, through this
    // path or an earlier one, is not expanded again: link loops end, and no folder's rows come
    // twice. `unreadable` hears of each expanded folder that could not be listed.
    void expand(quint32 topEntry, const std::function<void(const QByteArray& folder)>& unreadable);

    const Folder& folder(quint32 index) const { return folders_[index]; }
    const Entry& entry(quint32 folder, quint32 entry) const
    {
        return folders_[folder].entries[entry];
    }
    quint32 folderCount() const { return quint32(folders_.size()); }

    // The path of an expanded folder, and the beginning of its entries' paths.
    QByteArray path(quint32 folder) const;
    QByteArray entryPrefix(quint32 folder) const;

private:
    struct WalkState;
    // A folder just listed, with its subfolders' entries and identities.
    struct Listing
    {
        Folder folder;
        std::vector<std::pair<quint32, std::optional<FolderIdentity>>> subfolders;
    };

    // Takes waiting folders and lists them until none is left; runs on every thread.
    void listWaitingFolders(WalkState& state);
    static Listing listFolder(const QByteArray& path);
    // Keeps the listing as folder `index` and finds or adds the listings of its subfolders.
    void keepListing(quint32 index, const QByteArray& path, Listing& listing);
    // The folder entry's listing: the one of its folder when that is known already, otherwise
    // a new one, waiting to be listed.
    quint32 listingFor(const std::optional<FolderIdentity>& identity, QByteArray path);

    std::vector<Folder> folders_;
    std::vector<bool> expanded_;

    // During the walk: the folders listed or waiting, and those waiting with their paths.
    std::unordered_map<FolderIdentity, quint32, FolderIdentityHash> listings_;
    std::vector<std::pair<QByteArray, quint32>> waiting_;
};
