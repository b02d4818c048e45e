#pragma once

#include "core/walk/intake_walk.h"
#include "file_tree_support.h"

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

inline Walked walkOf(const QList<QByteArray>& paths)
{
    std::atomic<int> pauses{0};
    IntakeWalk::setPause([&pauses](const QByteArray&, const std::atomic<bool>&) { ++pauses; });
    std::vector<IntakeWalk::Item> items;
    {
        IntakeWalk walk(paths);
        while (!walk.take(items))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    IntakeWalk::setPause({});
    Walked walked;
    for (const IntakeWalk::Item& item : items)
        (item.isFolder ? walked.folders : walked.files).append(item.path);
    walked.pauses = pauses;
    return walked;
}
