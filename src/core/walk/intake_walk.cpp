#include "core/walk/intake_walk.h"

#include "core/walk/intake_rules.h"

namespace {

std::mutex pauseMutex;
IntakeWalk::Pause pauseHook;

void pauseAfter(const QByteArray& path, const std::atomic<bool>& cancelled)
{
    IntakeWalk::Pause pause;
    {
        std::lock_guard lock(pauseMutex);
        pause = pauseHook;
    }
    if (pause)
        pause(path, cancelled);
}

} // namespace

void IntakeWalk::setPause(Pause pause)
{
    std::lock_guard lock(pauseMutex);
    pauseHook = std::move(pause);
}

IntakeWalk::IntakeWalk(QList<QByteArray> paths)
    : paths_(std::move(paths))
{
    bool paused = false;
    {
        std::lock_guard lock(pauseMutex);
        paused = bool(pauseHook);
    }
    const unsigned listingThreads = paused ? 0 : MeasuredTree::listingThreads();
    try {
        thread_ = std::thread([this, listingThreads] { run(listingThreads); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the walk runs here, and the window waits.
        run(0);
    }
}

IntakeWalk::~IntakeWalk()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void IntakeWalk::cancel()
{
    cancelled_ = true;
    tree_.cancel();
}

bool IntakeWalk::take(std::vector<Item>& items)
{
    std::lock_guard lock(mutex_);
    if (items.empty()) {
        items.swap(found_);
    } else {
        items.insert(items.end(), std::make_move_iterator(found_.begin()),
                     std::make_move_iterator(found_.end()));
        found_.clear();
    }
    return done_;
}

void IntakeWalk::hand(std::vector<Item>& items)
{
    if (items.empty())
        return;
    std::lock_guard lock(mutex_);
    if (found_.empty()) {
        found_.swap(items);
    } else {
        found_.insert(found_.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
    }
    items.clear();
}

void IntakeWalk::run(unsigned listingThreads)
{
    tree_.start(listingThreads);
    for (qsizetype i = 0; i < paths_.size() && !cancelled_; ++i) {
        const QByteArray& path = paths_[i];
        // Each path is looked at when its turn comes, so that a drop of many files streams
        // into the list as they are read.
        const GivenPath given = classifyGivenPath(path);
        const int pathNumber = int(i + 1);
        std::vector<Item> items;
        switch (given.kind) {
        case GivenPathKind::InvalidName:
            items.push_back({path, std::nullopt, pathNumber, true});
            break;
        case GivenPathKind::Missing:
        case GivenPathKind::File:
            items.push_back({path, given.entry.facts, pathNumber, false});
            break;
        case GivenPathKind::NetworkFolder:
            items.push_back({path, given.entry.facts, pathNumber, false, true});
            [[fallthrough]];
        case GivenPathKind::LocalFolder:
            hand(items);
            walkFolder(tree_.addPath(path, given.entry), pathNumber);
            break;
        }
        hand(items);
        pauseAfter(path, cancelled_);
    }
    tree_.allPathsAdded();
    std::lock_guard lock(mutex_);
    done_ = true;
}

void IntakeWalk::walkFolder(quint32 topEntry, int pathNumber)
{
    if (topEntry == MeasuredTree::None)
        return;
    std::vector<Item> folders;
    tree_.expand(topEntry, [&](const QByteArray& path, const MeasuredTree::Folder& folder) {
        // A folder's path and the start of its entries' paths, each with exactly the room it
        // needs: a million rows would otherwise carry a million copies of a prefix's spare
        // capacity.
        const bool separator = !path.endsWith('/');
        const qsizetype prefixLength = path.size() + (separator ? 1 : 0);
        std::vector<Item> files;
        // Where the report of the same folder names it, among its files.
        if (!folder.readable)
            files.push_back({path, std::nullopt, pathNumber, false, true, true});
        for (const MeasuredTree::Entry& entry : folder.entries) {
            const QByteArrayView name = folder.name(entry);
            QByteArray entryPath;
            entryPath.reserve(prefixLength + name.size());
            entryPath.append(path);
            if (separator)
                entryPath.append('/');
            entryPath.append(name);
            std::optional<FileFacts> facts;
            if (entry.length != NotMeasured)
                facts = FileFacts{entry.length, entry.modified, entry.nanoseconds};
            if (entry.isFolder)
                folders.push_back({std::move(entryPath), facts, pathNumber, false, true});
            else
                files.push_back({std::move(entryPath), facts, pathNumber, false});
        }
        // Files come as their folders are handed out; every folder found follows all files.
        hand(files);
        pauseAfter(path, cancelled_);
    });
    hand(folders);
}
