#pragma once

#include "core/rows/path_list.h"
#include "core/walk/file_system.h"

#include <QByteArray>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

// A fresh read of the facts of many paths, on threads of their own, so that the window goes on
// while a hundred thousand files are looked at. A newer request supersedes it: destroying it
// ends the reading at once.
class FreshFacts
{
public:
    explicit FreshFacts(PathList paths);
    ~FreshFacts();
    FreshFacts(const FreshFacts&) = delete;
    FreshFacts& operator=(const FreshFacts&) = delete;

    bool done() const { return remaining_ == 0; }
    // Once done: the facts of every path, in the order given; nullopt where one is unreadable.
    const std::vector<std::optional<FileFacts>>& facts() const { return facts_; }

private:
    void read(std::size_t first, std::size_t last);

    PathList paths_;
    std::vector<std::optional<FileFacts>> facts_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> remaining_{0};
    std::vector<std::thread> threads_;
};
