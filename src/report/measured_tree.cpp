#include "report/measured_tree.h"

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
    if (identity && !listings_.try_emplace(*identity, next).second)
        return listings_.at(*identity);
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

void MeasuredTree::walk(const Progress& progress)
{
    std::mutex mutex;
    std::condition_variable wake;
    int busy = 0;
    qsizetype found = 0;

    auto listFolders = [&] {
        Folder listing;
        std::vector<quint32> subfolders;
        std::vector<std::optional<FolderIdentity>> identities;
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return !waiting_.empty() || busy == 0; });
            if (waiting_.empty())
                return; // nothing waiting and nobody listing: the walk is done
            auto [path, index] = std::move(waiting_.back());
            waiting_.pop_back();
            ++busy;
            lock.unlock();

            listing = Folder();
            subfolders.clear();
            identities.clear();
            listing.readable =
                measureFolder(path, [&](QByteArrayView name, const EntryFacts& facts) {
                    // Offsets are 32 bits: a folder with more than 4 GiB of names is cut there.
                    if (listing.names.size() + name.size() > std::numeric_limits<quint32>::max())
                        return;
                    Entry entry;
                    entry.nameOffset = quint32(listing.names.size());
                    entry.nameLength = quint32(name.size());
                    entry.isFolder = facts.isFolder;
                    setFacts(entry, facts.facts);
                    listing.names.append(name);
                    if (entry.isFolder) {
                        subfolders.push_back(quint32(listing.entries.size()));
                        identities.push_back(facts.identity);
                    }
                    listing.entries.push_back(entry);
                });
            listing.entries.shrink_to_fit();
            listing.names.squeeze();
            const QByteArray prefix = path.endsWith('/') ? path : path + '/';

            lock.lock();
            for (std::size_t i = 0; i < subfolders.size(); ++i) {
                Entry& entry = listing.entries[subfolders[i]];
                entry.folder =
                    listingFor(identities[i], QByteArray(prefix).append(listing.name(entry)));
            }
            found += qsizetype(listing.entries.size());
            Folder& listed = folders_[index];
            listed.names = std::move(listing.names);
            listed.entries = std::move(listing.entries);
            listed.readable = listing.readable;
            if (progress)
                progress(found, path);
            --busy;
            wake.notify_all();
        }
    };

    // Reading a folder's entries waits on the kernel far more than on the other threads, so
    // every core lists folders of its own.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaximumThreads);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(listFolders);
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer do the work
        }
    }
    listFolders();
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
