#include "core/walk/measured_tree.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace {

// More threads than this only queue up at the folder lock and the disk.
constexpr unsigned MaximumThreads = 8;

// The entries of a folder a listing thread keeps room for between folders.
constexpr std::size_t KeptEntries = 1 << 16;

void setFacts(MeasuredTree::Entry& entry, const std::optional<FileFacts>& facts)
{
    entry.length = facts ? facts->length : NotMeasured;
    entry.modified = facts ? facts->modified : 0;
    entry.nanoseconds = facts ? facts->nanoseconds : 0;
}

QByteArray joined(const QByteArray& folder, QByteArrayView name)
{
    const bool separator = !folder.endsWith('/');
    QByteArray path;
    path.reserve(folder.size() + (separator ? 1 : 0) + name.size());
    path.append(folder);
    if (separator)
        path.append('/');
    return path.append(name);
}

} // namespace

MeasuredTree::MeasuredTree()
    : folders_(1)
    , states_(1, State::Listed)
{
    folders_[Top].readable = true;
}

MeasuredTree::~MeasuredTree()
{
    cancel();
    joinThreads();
}

unsigned MeasuredTree::listingThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, MaximumThreads);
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
    states_.push_back(State::Waiting);
    waiting_.emplace_back(std::move(path), next);
    return next;
}

quint32 MeasuredTree::addPath(const QByteArray& path, const EntryFacts& facts)
{
    std::lock_guard lock(mutex_);
    Folder& top = folders_[Top];
    if (top.names.size() + path.size() > std::numeric_limits<quint32>::max())
        return None;
    Entry entry;
    entry.isFolder = facts.isFolder;
    setFacts(entry, facts.facts);
    entry.nameOffset = quint32(top.names.size());
    entry.nameLength = quint32(path.size());
    top.names.append(path);
    if (entry.isFolder)
        entry.folder = listingFor(facts.identity, path);
    top.entries.push_back(entry);
    wake_.notify_all();
    return quint32(top.entries.size() - 1);
}

MeasuredTree::Listing MeasuredTree::listFolder(const QByteArray& path,
                                               const std::atomic<bool>& cancelled)
{
    // A folder's entries are gathered in room this thread keeps from folder to folder and then
    // copied once at their exact size: growing each folder's own vector and shrinking it again
    // took a sixteenth of a report's time, more than the listing's own work outside the kernel.
    thread_local std::vector<Entry> entries;
    thread_local QByteArray names;
    entries.clear();
    names.resize(0);
    Listing listing;
    const auto keep = [&](QByteArrayView name, const EntryFacts& facts) {
        // Offsets are 32 bits: a folder with more than 4 GiB of names is cut there.
        if (names.size() + name.size() > std::numeric_limits<quint32>::max())
            return;
        Entry entry;
        entry.nameOffset = quint32(names.size());
        entry.nameLength = quint32(name.size());
        entry.isFolder = facts.isFolder;
        setFacts(entry, facts.facts);
        names.append(name);
        if (entry.isFolder)
            listing.subfolders.emplace_back(quint32(entries.size()), facts.identity);
        entries.push_back(entry);
    };
    Folder& folder = listing.folder;
    folder.readable = measureFolder(path, keep, &cancelled);
    folder.entries.assign(entries.begin(), entries.end());
    folder.names = QByteArray(names.constData(), names.size());
    // A huge folder's room is not kept for the small ones after it.
    if (entries.capacity() > KeptEntries) {
        entries = {};
        names = QByteArray();
    }
    return listing;
}

void MeasuredTree::keepListing(quint32 index, const QByteArray& path, Listing& listing)
{
    Folder& folder = listing.folder;
    for (const auto& [entryIndex, identity] : listing.subfolders) {
        Entry& entry = folder.entries[entryIndex];
        entry.folder = listingFor(identity, joined(path, folder.name(entry)));
    }
    Folder& kept = folders_[index];
    kept.names = std::move(folder.names);
    kept.entries = std::move(folder.entries);
    kept.readable = folder.readable;
}

void MeasuredTree::listHere(std::unique_lock<std::mutex>& lock, quint32 index,
                            const QByteArray& path)
{
    states_[index] = State::Listing;
    ++busy_;
    lock.unlock();

    Listing listing = listFolder(path, cancelled_);

    lock.lock();
    found_ += qsizetype(listing.folder.entries.size());
    keepListing(index, path, listing);
    states_[index] = State::Listed;
    if (progress_)
        progress_(found_, path);
    --busy_;
    wake_.notify_all();
}

void MeasuredTree::listWaitingFolders()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] {
            return cancelled_ || !waiting_.empty() || (busy_ == 0 && allPathsAdded_);
        });
        if (cancelled_ || waiting_.empty())
            return; // nothing waiting, nobody listing and no path to come: the walk is done
        const auto [path, index] = std::move(waiting_.back());
        waiting_.pop_back();
        // expand() may have listed it itself meanwhile.
        if (states_[index] == State::Waiting)
            listHere(lock, index, path);
    }
}

bool MeasuredTree::awaitListing(std::unique_lock<std::mutex>& lock, quint32 index,
                                const QByteArray& path)
{
    while (!cancelled_) {
        switch (states_[index]) {
        case State::Listed:
            return true;
        case State::Waiting:
            // Rows are waited for where this folder is; no thread is at it, so this one is.
            listHere(lock, index, path);
            break;
        case State::Listing:
            wake_.wait(lock);
            break;
        }
    }
    return false;
}

void MeasuredTree::start(unsigned threads)
{
    for (unsigned t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this] { listWaitingFolders(); });
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer do the work, expand() the rest
        }
    }
}

void MeasuredTree::walk(const Progress& progress)
{
    progress_ = progress;
    allPathsAdded();
    // Reading a folder's entries waits on the kernel far more than on the other threads, so
    // every core lists folders of its own.
    start(listingThreads() - 1);
    listWaitingFolders();
    joinThreads();
    progress_ = {};
    listings_ = {};
    waiting_ = {};
}

void MeasuredTree::allPathsAdded()
{
    std::lock_guard lock(mutex_);
    allPathsAdded_ = true;
    wake_.notify_all();
}

void MeasuredTree::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    wake_.notify_all();
}

void MeasuredTree::joinThreads()
{
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

bool MeasuredTree::expand(quint32 topEntry, const FolderVisitor& visit)
{
    struct Pending
    {
        quint32 parent;
        quint32 entry;
        QByteArray path;
    };
    std::unique_lock lock(mutex_);
    const Folder& top = folders_[Top];
    std::vector<Pending> pending;
    pending.push_back({Top, topEntry, top.name(top.entries[topEntry]).toByteArray()});
    while (!pending.empty() && !cancelled_) {
        const Pending next = std::move(pending.back());
        pending.pop_back();
        const quint32 index = folders_[next.parent].entries[next.entry].folder;
        if (index == None || folders_[index].parent != None)
            continue;
        if (!awaitListing(lock, index, next.path))
            return false;
        folders_[next.parent].entries[next.entry].expanded = true;
        Folder& folder = folders_[index];
        folder.parent = next.parent;
        folder.parentEntry = next.entry;
        for (quint32 i = 0; i < quint32(folder.entries.size()); ++i) {
            if (folder.entries[i].isFolder)
                pending.push_back({index, i, joined(next.path, folder.name(folder.entries[i]))});
        }
        // The folder is listed: no thread changes it any more, and it stays where it is.
        lock.unlock();
        visit(next.path, folder);
        lock.lock();
    }
    return !cancelled_;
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
