#pragma once

#include "core/walk/intake_walk.h"
#include "file_tree_support.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// What one drop's walk hands to the window, split into files and folders in the order handed,
// and how often it paused: once per dropped path and once per folder listed.
struct Walked
{
    Paths files;
    Paths folders;
    int pauses = 0;
};

inline std::vector<IntakeWalk::Item> itemsOf(const QList<QByteArray>& paths)
{
    std::vector<IntakeWalk::Item> items;
    IntakeWalk walk(paths);
    while (!walk.take(items))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return items;
}

inline Paths pathsOf(const std::vector<IntakeWalk::Item>& items)
{
    Paths paths;
    for (const IntakeWalk::Item& item : items)
        paths.append(item.path);
    return paths;
}

// A walk held at its pauses lists each folder when it hands it out; one without lists the tree
// on its listing threads meanwhile. Both hand out the same rows in the same order.
inline Walked walkOf(const QList<QByteArray>& paths)
{
    const Paths streamed = pathsOf(itemsOf(paths));
    std::atomic<int> pauses{0};
    IntakeWalk::setPause([&pauses](const QByteArray&, const std::atomic<bool>&) { ++pauses; });
    const std::vector<IntakeWalk::Item> items = itemsOf(paths);
    IntakeWalk::setPause({});
    QTest::qCompare(streamed, pathsOf(items), "streamed", "paused", __FILE__, __LINE__);
    Walked walked;
    for (const IntakeWalk::Item& item : items)
        (item.isFolder ? walked.folders : walked.files).append(item.path);
    walked.pauses = pauses;
    return walked;
}
