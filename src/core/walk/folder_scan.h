#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <unordered_set>
#include <vector>

// The recursive folder walk behind a dropped folder. It keeps the files and folders found by
// the last walk, each in the order found.
class FolderScan
{
public:
    // Called once per walked folder, after its listing, so the window can repaint. Returns
    // false to end the walk early (the window is closing).
    using Yield = std::function<bool()>;
    void setYield(Yield yield) { yield_ = std::move(yield); }

    // Forgets which folders were walked; called once per drop, so that no folder (however it
    // is reached through links) is walked twice in one drop and link loops end.
    void forgetWalkedFolders() { walkedFolders_ = {}; }
    // Gives back the lists of the last walk once their paths are taken: they hold a path for
    // every entry, which would otherwise stay until the next walk, whatever became of the rows.
    void releaseResults()
    {
        GefundeneDateien = {};
        GefundeneVerzeichnisse = {};
        entries_ = {};
    }

    // Walks `folder` and everything below it. With `top` set both result lists start empty.
    void ScanVerzeichnis(const QByteArray& folder, bool top);

    QList<QByteArray> GefundeneDateien;
    QList<QByteArray> GefundeneVerzeichnisse;
    // Folders of the last walk that could not be listed. The window passes over them in
    // silence; the report names them, since a pipeline must not take a partial tree for whole.
    QList<QByteArray> unreadableFolders;

    // The folder whose listing was read last, for a progress display during the yield.
    const QByteArray& currentFolder() const { return currentFolder_; }

private:
    bool markWalked(const QByteArray& folder);

    Yield yield_;
    QByteArray currentFolder_;
    std::unordered_set<FolderIdentity, FolderIdentityHash> walkedFolders_;
    std::vector<FolderEntry> entries_;
};
