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

// A folder's path and the start of its entries' paths, each with exactly the room it needs: a
// million rows would otherwise carry a million copies of a prefix's spare capacity.
QByteArray joined(const QByteArray& prefix, QByteArrayView name)
{
    QByteArray path;
    path.reserve(prefix.size() + name.size());
    path.append(prefix).append(name);
    return path;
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
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the walk runs here, and the window waits.
        run();
    }
}

IntakeWalk::~IntakeWalk()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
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

void IntakeWalk::run()
{
    for (qsizetype i = 0; i < paths_.size() && !cancelled_; ++i) {
        const QByteArray& path = paths_[i];
        const int pathNumber = int(i + 1);
        std::vector<Item> items;
        if (hasInvalidCharacters(path)) {
            items.push_back({path, std::nullopt, pathNumber, true});
        } else if (!isFolder(path)) {
            items.push_back({path, readFileFacts(path), pathNumber, false});
        } else {
            // A network folder has a row of its own; a local one stands only for its entries.
            if (!isLocalAbsolutePath(path))
                items.push_back({path, readFileFacts(path), pathNumber, false, true});
            hand(items);
            walkFolder(path, pathNumber);
        }
        hand(items);
        pauseAfter(path, cancelled_);
    }
    std::lock_guard lock(mutex_);
    done_ = true;
}

void IntakeWalk::walkFolder(const QByteArray& top, int pathNumber)
{
    std::vector<Item> folders;
    // An explicit stack instead of recursion, so no tree is too deep for the call stack. Popping
    // from the back walks each folder's subfolders last-listed first, each one completely
    // before the next.
    std::vector<std::pair<QByteArray, std::optional<FolderIdentity>>> pending;
    pending.emplace_back(top, folderIdentity(top));
    while (!pending.empty() && !cancelled_) {
        const auto [folder, identity] = std::move(pending.back());
        pending.pop_back();
        if (identity && !walked_.insert(*identity).second)
            continue;
        const QByteArray prefix = folder.endsWith('/') ? folder : joined(folder, "/");
        std::vector<Item> files;
        measureFolder(
            folder,
            [&](QByteArrayView name, const EntryFacts& entry) {
                QByteArray path = joined(prefix, name);
                if (entry.isFolder) {
                    pending.emplace_back(path, entry.identity);
                    folders.push_back({std::move(path), entry.facts, pathNumber, false, true});
                } else {
                    files.push_back({std::move(path), entry.facts, pathNumber, false});
                }
            },
            &cancelled_);
        // Files come as their folders are listed; every folder found follows all files.
        hand(files);
        pauseAfter(folder, cancelled_);
    }
    hand(folders);
}
