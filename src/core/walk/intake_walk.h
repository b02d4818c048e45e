#pragma once

#include "core/walk/file_system.h"
#include "core/walk/measured_tree.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The walk behind one drop, off the window's thread, so that the window keeps turning while a
// large tree is read and can end the walk at once when it closes. The tree is listed on all
// cores (measured_tree.h); a thread of its own turns it into the rows the dropped paths stand
// for while the listing goes on, in the order the window takes them: for a folder every file
// below it, then every subfolder, each folder once however it is reached. Every entry is read
// relative to its open folder, so each row comes with its facts.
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
        // A folder whose entries could not be listed: a note of what the rows lack, not a row.
        bool unreadableFolder = false;
    };

    // Called on the walk's thread after each dropped path and each folder handed out; the tests
    // hold the walk there to act at a known point of it, until it is cancelled. A walk that
    // starts while a pause is set lists each folder only when it hands it out, so that what
    // the tests change at a pause is what the walk meets after it.
    using Pause = std::function<void(const QByteArray& path, const std::atomic<bool>& cancelled)>;
    static void setPause(Pause pause);

    explicit IntakeWalk(QList<QByteArray> paths);
    ~IntakeWalk();
    IntakeWalk(const IntakeWalk&) = delete;
    IntakeWalk& operator=(const IntakeWalk&) = delete;

    // Ends the walk at the entry in hand; what it found so far can still be taken.
    void cancel();
    // Moves what the walk found since the last call to the end of `items`. True once the walk
    // is over and everything it found has been taken.
    bool take(std::vector<Item>& items);

private:
    void run(unsigned listingThreads);
    void walkFolder(quint32 topEntry, int pathNumber);
    void hand(std::vector<Item>& items);

    QList<QByteArray> paths_;
    std::atomic<bool> cancelled_{false};
    // Each folder once per drop, however it is reached through links: link loops end.
    MeasuredTree tree_;
    std::mutex mutex_;
    std::vector<Item> found_; // guarded by mutex_
    bool done_ = false;       // guarded by mutex_
    std::thread thread_;
};
