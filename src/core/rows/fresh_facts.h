#pragma once

#include "core/rows/path_list.h"
#include "core/walk/file_system.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// A fresh read of the facts of many paths, on threads of their own, so that the window goes on
// while a hundred thousand files are looked at. A newer request supersedes it: destroying it
// ends the reading without waiting for the threads, which drop what they were reading.
class FreshFacts
{
public:
    explicit FreshFacts(std::shared_ptr<const PathList> paths);
    ~FreshFacts();
    FreshFacts(const FreshFacts&) = delete;
    FreshFacts& operator=(const FreshFacts&) = delete;

    bool done() const { return state_->remaining == 0; }
    // Once done: the facts of every path, in the order given; nullopt where one is unreadable.
    const std::vector<std::optional<FileFacts>>& facts() const { return state_->facts; }

private:
    // Shared with the threads, which may outlive this object by the path in hand.
    struct State : std::enable_shared_from_this<State>
    {
        std::shared_ptr<const PathList> paths;
        std::vector<std::optional<FileFacts>> facts;
        std::atomic<bool> cancelled{false};
        std::atomic<int> remaining{0};
        std::size_t threads = 1;

        void start();
        void read(std::size_t share);
    };
    std::shared_ptr<State> state_;
};
