#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// The folders under the paths given with the facts of every entry, read on all cores and kept
// compactly: an entry costs 32 bytes and its name, so a million files take some fifty megabytes
// where a list of path strings would take three times as much. The report and the window's
// intake both walk with it.
//
// The walk lists every folder it can reach once, whatever path leads there. Which of several
// paths to one folder the rows are named by is decided by expand(), in the order of a walk
// that takes one folder at a time, so that it is the same however the threads ran.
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
        // The entry that expands it, once expand() has reached it.
        quint32 parent = None;
        quint32 parentEntry = None;

        QByteArrayView name(const Entry& entry) const
        {
            return QByteArrayView(names.constData() + entry.nameOffset, entry.nameLength);
        }
    };

    // Called now and then during the walk with the entries found so far and a folder in hand.
    using Progress = std::function<void(qsizetype entries, const QByteArray& folder)>;
    // Called by expand() for each folder it reaches, with the path the rows below are named by.
    using FolderVisitor = std::function<void(const QByteArray& path, const Folder& folder)>;

    MeasuredTree();
    // Ends a walk still going and waits for its threads.
    ~MeasuredTree();
    MeasuredTree(const MeasuredTree&) = delete;
    MeasuredTree& operator=(const MeasuredTree&) = delete;

    // Adds a path given, with what the file system said of it, as an entry of Top and returns
    // that entry; None when it cannot be kept. Before the walk or during it, on the thread that
    // expands the tree.
    quint32 addPath(const QByteArray& path, const EntryFacts& facts);
    // Lets the listing threads end once every folder is listed.
    void allPathsAdded();

    // Lists every folder below the folders added on all cores, this thread among them, and
    // returns when all are listed.
    void walk(const Progress& progress);
    // Lists them on `threads` threads of their own, and those of the paths added later, and
    // returns at once; expand() then takes each
    // folder as soon as it is listed, and lists one itself that no thread has taken yet. With no
    // threads, expand() lists every folder itself, just when it reaches it.
    void start(unsigned threads);
    // The threads that list folders best; the disk and the folder lock do not take more.
    static unsigned listingThreads();
    // Ends the walk after the entry in hand on every thread; expand() returns at once.
    void cancel();

    // Walks the folder of a Top entry in the order of a walk that takes one folder at a time,
    // each one's subfolders last-listed first, and marks the entries the rows are named through.
    // A folder expanded already, through this path or an earlier one, is not expanded again:
    // link loops end, and no folder's rows come twice. `visit` hears of each folder expanded
    // (readable or not) in that order. False when the walk was cancelled.
    bool expand(quint32 topEntry, const FolderVisitor& visit);

    // After the walk:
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
    enum class State : quint8 { Waiting, Listing, Listed };

    // A folder just listed, with its subfolders' entries and identities.
    struct Listing
    {
        Folder folder;
        std::vector<std::pair<quint32, std::optional<FolderIdentity>>> subfolders;
    };

    // Takes waiting folders and lists them until none is left; runs on every listing thread.
    void listWaitingFolders();
    // Lists folder `index` on this thread; called and returns with `lock` held.
    void listHere(std::unique_lock<std::mutex>& lock, quint32 index, const QByteArray& path);
    // Until folder `index` is listed, by another thread or this one; false when cancelled.
    bool awaitListing(std::unique_lock<std::mutex>& lock, quint32 index, const QByteArray& path);
    static Listing listFolder(const QByteArray& path, const std::atomic<bool>& cancelled);
    // Keeps the listing as folder `index` and finds or adds the listings of its subfolders.
    void keepListing(quint32 index, const QByteArray& path, Listing& listing);
    // The folder entry's listing: the one of its folder when that is known already, otherwise
    // a new one, waiting to be listed.
    quint32 listingFor(const std::optional<FolderIdentity>& identity, QByteArray path);
    void joinThreads();

    // A deque, so that a folder listed stays where it is while the walk adds others.
    std::deque<Folder> folders_;

    // During the walk, all guarded by mutex_ (folders_ too, but for a listed folder's contents,
    // which no listing thread touches again): each folder's state, the folders by identity, those
    // waiting with their paths (the last found first, so the listing threads stay close to
    // where expand() will ask next), the threads listing now, whether more paths may come, the
    // entries found.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<State> states_;
    std::unordered_map<FolderIdentity, quint32, FolderIdentityHash> listings_;
    std::vector<std::pair<QByteArray, quint32>> waiting_;
    int busy_ = 0;
    bool allPathsAdded_ = false;
    qsizetype found_ = 0;
    Progress progress_;
    std::atomic<bool> cancelled_{false};
    std::vector<std::thread> threads_;
};
