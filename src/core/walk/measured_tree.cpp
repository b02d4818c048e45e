#include "core/walk/measured_tree.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// More threads than this only queue up at the folder lock and the disk.
constexpr unsigned MaximumThreads = 8;

void setFacts(MeasuredTree::Entry& entry, const std::optional<FileFacts>& facts)
{
    entry.length = facts ? facts->length : NotMeasured;
    entry.modified = facts ? facts->modified : 0;
    entry.nanoseconds = facts ? facts->nanoseconds : 0;
}

} // namespace

MeasuredTree::MeasuredTree()
    : folders_(1)
{
    folders_[Top].readable = true;
}

quint32 MeasuredTree::listingFor(const std::optional<FolderIdentity>& identity, QByteArray path)
{
    const quint32 next = quint32(folders_.size());
    // A folder whose identity cannot be read is never taken for another one.
    if (identity) {
        const auto [known, added] = listings_.try_emplace(*identity, next);
        if (!added)
            return known->second;
    }
    folders_.emplace_back();
    waiting_.emplace_back(std::move(path), next);
    return next;
}

quint32 MeasuredTree::addPath(const QByteArray& path)
{
    Folder& top = folders_[Top];
    Entry entry;
    entry.isFolder = isFolder(path);
    setFacts(entry, readFileFacts(path));
    if (!entry.isFolder && entry.length == NotMeasured)
        return None;
    if (top.names.size() + path.size() > std::numeric_limits<quint32>::max())
        return None;
    entry.nameOffset = quint32(top.names.size());
    entry.nameLength = quint32(path.size());
    top.names.append(path);
    if (entry.isFolder)
        entry.folder = listingFor(folderIdentity(path), path);
    // listingFor() may have moved the folders.
    folders_[Top].entries.push_back(entry);
    return quint32(folders_[Top].entries.size() - 1);
}

// What the threads of one walk share; every member is guarded by `mutex`.
struct MeasuredTree::WalkState
{
    const Progress& progress;
    std::mutex mutex;
    std::condition_variable wake;
    int busy = 0; // threads listing a folder
    qsizetype found = 0;
};

MeasuredTree::Listing MeasuredTree::listFolder(const QByteArray& path)
{
    Listing listing;
    Folder& folder = listing.folder;
    folder.readable = measureFolder(path, [&](QByteArrayView name, const EntryFacts& facts) {
        // Offsets are 32 bits: a folder with more than 4 GiB of names is cut there.
        if (folder.names.size() + name.size() > std::numeric_limits<quint32>::max())
            return;
        Entry entry;
        entry.nameOffset = quint32(folder.names.size());
        entry.nameLength = quint32(name.size());
        entry.isFolder = facts.isFolder;
        setFacts(entry, facts.facts);
        folder.names.append(name);
        if (entry.isFolder)
            listing.subfolders.emplace_back(quint32(folder.entries.size()), facts.identity);
        folder.entries.push_back(entry);
    });
    folder.entries.shrink_to_fit();
    folder.names.squeeze();
    return listing;
}

void MeasuredTree::keepListing(quint32 index, const QByteArray& path, Listing& listing)
{
    Folder& folder = listing.folder;
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (const auto& [entryIndex, identity] : listing.subfolders) {
        Entry& entry = folder.entries[entryIndex];
        entry.folder = listingFor(identity, QByteArray(prefix).append(folder.name(entry)));
    }
    Folder& kept = folders_[index];
    kept.names = std::move(folder.names);
    kept.entries = std::move(folder.entries);
    kept.readable = folder.readable;
}

void MeasuredTree::listWaitingFolders(WalkState& state)
{
    std::unique_lock lock(state.mutex);
    while (true) {
        state.wake.wait(lock, [&] { return !waiting_.empty() || state.busy == 0; });
        if (waiting_.empty())
            return; // nothing waiting and nobody listing: the walk is done
        const auto [path, index] = std::move(waiting_.back());
        waiting_.pop_back();
        ++state.busy;
        lock.unlock();

        Listing listing = listFolder(path);

        lock.lock();
        state.found += qsizetype(listing.folder.entries.size());
        keepListing(index, path, listing);
        if (state.progress)
            state.progress(state.found, path);
        --state.busy;
        state.wake.notify_all();
    }
}

void MeasuredTree::walk(const Progress& progress)
{
    WalkState state{progress, {}, {}, 0, 0};
    // Reading a folder's entries waits on the kernel far more than on the other threads, so
    // every core lists folders of its own.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaximumThreads);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([this, &state] { listWaitingFolders(state); });
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer do the work
        }
    }
    listWaitingFolders(state);
    for (std::thread& helper : helpers)
        helper.join();
    listings_ = {};
    waiting_ = {};
}

void MeasuredTree::expand(quint32 topEntry,
                          const std::function<void(const QByteArray& folder)>& unreadable)
{
    expanded_.resize(folders_.size(), false);
    // The window's walk takes the folders from the back of its list, each one's subfolders in
    // the order listed; the same order here makes the same path the first to reach a folder.
    std::vector<std::pair<quint32, quint32>> pending{{Top, topEntry}};
    while (!pending.empty()) {
        const auto [parent, index] = pending.back();
        pending.pop_back();
        Entry& entry = folders_[parent].entries[index];
        const quint32 listing = entry.folder;
        if (listing == None || expanded_[listing])
            continue;
        expanded_[listing] = true;
        entry.expanded = true;
        Folder& folder = folders_[listing];
        folder.parent = parent;
        folder.parentEntry = index;
        if (!folder.readable && unreadable)
            unreadable(path(listing));
        for (quint32 i = 0; i < quint32(folder.entries.size()); ++i) {
            if (folder.entries[i].isFolder)
                pending.emplace_back(listing, i);
        }
    }
}

QByteArray MeasuredTree::path(quint32 folder) const
{
    std::vector<std::pair<quint32, quint32>> chain;
    for (quint32 f = folder; f != Top && folders_[f].parent != None; f = folders_[f].parent)
        chain.emplace_back(folders_[f].parent, folders_[f].parentEntry);
    QByteArray result;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const auto [parent, index] = *link;
        // A path given is its entry's whole name; below it the names are joined.
        if (parent != Top && !result.endsWith('/'))
            result += '/';
        result += folders_[parent].name(folders_[parent].entries[index]);
    }
    return result;
}

QByteArray MeasuredTree::entryPrefix(quint32 folder) const
{
    if (folder == Top)
        return {};
    QByteArray prefix = path(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    return prefix;
}
