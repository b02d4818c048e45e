#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

// The walk behind one drop, on a thread of its own, so that the window keeps turning while a
// large tree is read and can end the walk at once when it closes. It turns the dropped paths
// into the rows they stand for, in the order the window takes them: for a folder every file
// below it, then every subfolder, each folder listed once however it is reached. Every entry is
// read relative to its open folder, so each row comes with its facts.
class IntakeWalk
{
public:
    struct Item
    {
        QByteArray path;
        std::optional<FileFacts> facts; // nullopt when the path cannot be read
        int pathNumber = 0;             // the dropped path it belongs to, counted from 1
        bool invalidName = false;       // a dropped path with a "?": a message, not a row
        bool isFolder = false;
    };

    // Called on the walk's thread after each dropped path and each folder listed; the tests
    // hold the walk there to act at a known point of it, until it is cancelled.
    using Pause = std::function<void(const QByteArray& path, const std::atomic<bool>& cancelled)>;
    static void setPause(Pause pause);

    explicit IntakeWalk(QList<QByteArray> paths);
    ~IntakeWalk();
    IntakeWalk(const IntakeWalk&) = delete;
    IntakeWalk& operator=(const IntakeWalk&) = delete;

    // Ends the walk at the entry in hand; what it found so far can still be taken.
    void cancel() { cancelled_ = true; }
    // Moves what the walk found since the last call to the end of `items`. True once the walk
    // is over and everything it found has been taken.
    bool take(std::vector<Item>& items);

private:
    void run();
    void walkFolder(const QByteArray& folder, int pathNumber);
    void hand(std::vector<Item>& items);

    QList<QByteArray> paths_;
    std::atomic<bool> cancelled_{false};
    // Each folder once per drop, however it is reached through links: link loops end. Only the
    // walk's thread uses it.
    std::unordered_set<FolderIdentity, FolderIdentityHash> walked_;
    std::mutex mutex_;
    std::vector<Item> found_; // guarded by mutex_
    bool done_ = false;       // guarded by mutex_
    std::thread thread_;
};
