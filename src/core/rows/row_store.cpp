/*
 * Stores rows by number with their folder and name, and finds a row again by folder and name. Rows
 * live in chunks that never move, names are packed with a length prefix into shared chunks
 * addressed by chunk and offset, and each folder is numbered once through a hash map. An
 * open-addressing table of row ids, probed linearly, keys each row by folder id and name; forget
 * leaves a tombstone there while the row itself stays, and compact rebuilds the store from chosen
 * ids, renumbering them.
 */
#include "core/rows/row_store.h"

#include <algorithm>
#include <cstring>

namespace {

// Both markers lie above every row id: EmptySlot ends a probe, while ForgottenSlot marks a removed
// row and lets probing go on past it.
constexpr quint32 EmptySlot = 0xFFFFFFFF;
constexpr quint32 ForgottenSlot = 0xFFFFFFFE;
// A name's length takes one byte before it, or this byte and four more for a long one.
constexpr unsigned char LongName = 0xFF;

// A change to Row's size stops the build here.
static_assert(sizeof(RowStore::Row) == 32);

// Mixes the folder id into the seed of Qt's hash of the name, so one name in two folders hashes
// differently.
std::size_t hashOf(quint32 folder, QByteArrayView name)
{
    return qHash(name, std::size_t(folder) * 0x9E3779B97F4A7C15ull);
}

// A first byte below 0xFF is the length itself (3 then "abc"); 0xFF is followed by four length
// bytes in native order, and the name starts five bytes in.
QByteArrayView storedName(const char* stored)
{
    const unsigned char first = static_cast<unsigned char>(stored[0]);
    if (first != LongName)
        return QByteArrayView(stored + 1, first);
    quint32 length = 0;
    std::memcpy(&length, stored + 1, sizeof length);
    return QByteArrayView(stored + 5, length);
}

} // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;

std::optional<quint32> RowStore::add(QByteArrayView path)
{
    // Without a slash the folder is empty and the whole path is the name; with one, the folder
    // keeps its trailing slash.
    const qsizetype slash = path.lastIndexOf('/');
    return add(path.first(slash + 1), path.sliced(slash + 1));
}

std::optional<quint32> RowStore::add(QByteArrayView folder, QByteArrayView name)
{
    // The folder is numbered even when the row turns out to be a duplicate.
    const quint32 folderId = addFolder(folder);
    // Used and forgotten slots together stay within three quarters of the table, so every probe
    // meets an empty slot: with 16 slots the 13th entry gives 52 > 48 and grows it first, and an
    // empty table grows on the first add.
    if ((slotsUsed_ + slotsForgotten_ + 1) * 4 > slots_.size() * 3)
        growIndex();
    const std::size_t hash = hashOf(folderId, name);
    const std::size_t slot = findSlot(folderId, name, hash);
    // A row id in the slot means this folder and name are already stored, so nothing is added.
    if (slots_[slot] < ForgottenSlot)
        return std::nullopt;
    // Reusing a tombstone moves one slot from the forgotten count to the used one.
    if (slots_[slot] == ForgottenSlot)
        --slotsForgotten_;
    ++slotsUsed_;

    // Ids are handed out in order and never reused; a new chunk starts whenever the id's low bits
    // wrap to 0.
    const quint32 id = count_++;
    if ((id & RowChunkMask) == 0)
        rowChunks_.push_back(std::make_unique<Row[]>(std::size_t(RowChunkMask) + 1));
    Row& stored = row(id);
    stored.folder = folderId;
    stored.name = storeName(name);
    slots_[slot] = id;
    return id;
}

// Caching the last folder spares the map lookup for consecutive rows of one folder.
quint32 RowStore::addFolder(QByteArrayView folder)
{
    // The rows of a walk come folder by folder.
    if (lastFolder_ < folders_.size() && folders_[lastFolder_] == folder)
        return lastFolder_;
    const QByteArray key = QByteArray::fromRawData(folder.data(), folder.size());
    const auto found = folderIds_.constFind(key);
    if (found != folderIds_.constEnd())
        return lastFolder_ = *found;
    lastFolder_ = quint32(folders_.size());
    folders_.emplace_back(folder.data(), folder.size());
    folderIds_.insert(folders_.back(), lastFolder_);
    return lastFolder_;
}

quint32 RowStore::storeName(QByteArrayView name)
{
    const std::size_t length = std::size_t(name.size());
    // Names under 255 bytes take one length byte, longer ones the marker and four bytes: a 10-byte
    // name needs 11 bytes, a 300-byte name 305.
    const std::size_t prefix = length < LongName ? 1 : 5;
    const std::size_t needed = prefix + length;
    if (needed > NameChunkSize - nameChunkUsed_) {
        // A name longer than a chunk gets one of its own, and the next name a new one.
        nameChunks_.push_back(
            std::shared_ptr<char[]>(new char[std::max<std::size_t>(needed, NameChunkSize)]));
        nameChunkUsed_ = needed > NameChunkSize ? NameChunkSize : 0;
    }
    // An oversized name sits at offset 0 of its own chunk, so its place keeps the chunk-and-offset
    // form.
    const quint32 offset = needed > NameChunkSize ? 0 : nameChunkUsed_;
    char* place = nameChunks_.back().get() + offset;
    if (prefix == 1) {
        place[0] = char(length);
    } else {
        place[0] = char(LongName);
        const quint32 longLength = quint32(length);
        std::memcpy(place + 1, &longLength, sizeof longLength);
    }
    std::memcpy(place + prefix, name.data(), length);
    // An oversized name's bytes are not counted, as its chunk is already marked full.
    if (needed <= NameChunkSize)
        nameChunkUsed_ += quint32(needed);
    // The chunk number goes above NameChunkBits and the offset below, the form name() and nameAt()
    // unpack; stored bytes are never overwritten, so a place stays valid while its chunk is held.
    return (quint32(nameChunks_.size() - 1) << NameChunkBits) | offset;
}

QByteArrayView RowStore::name(quint32 id) const
{
    const quint32 place = row(id).name;
    return storedName(nameChunks_[place >> NameChunkBits].get() + (place & (NameChunkSize - 1)));
}

// Static, so that a holder of the chunk pointers such as PathList can read names without the
// store.
QByteArrayView RowStore::nameAt(const NameChunks& chunks, quint32 place)
{
    return storedName(chunks[place >> NameChunkBits].get() + (place & (NameChunkSize - 1)));
}

QByteArray RowStore::path(quint32 id) const
{
    QByteArray path;
    writePath(id, path);
    return path;
}

void RowStore::writePath(quint32 id, QByteArray& path) const
{
    const QByteArrayView start = folder(id);
    const QByteArrayView end = name(id);
    path.resize(start.size() + end.size());
    std::memcpy(path.data(), start.data(), std::size_t(start.size()));
    std::memcpy(path.data() + start.size(), end.data(), std::size_t(end.size()));
}

std::size_t RowStore::findSlot(quint32 folder, QByteArrayView name, std::size_t hash) const
{
    // The table size is a power of two, so masking wraps the probe round.
    const std::size_t mask = slots_.size() - 1;
    // free holds the first tombstone passed; slots_.size() means none yet.
    std::size_t free = slots_.size();
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint32 id = slots_[slot];
        // An empty slot means the name is absent; the first tombstone passed is returned instead,
        // if there is one, so removed slots get reused.
        if (id == EmptySlot)
            return free < slots_.size() ? free : slot;
        if (id == ForgottenSlot) {
            if (free == slots_.size())
                free = slot;
        } else if (row(id).folder == folder && this->name(id) == name) {
            return slot;
        }
    }
}

void RowStore::growIndex()
{
    // The new size is a power of two from 16 and at least twice used+1: 12 used rows need 26, so
    // 32 slots.
    std::size_t capacity = 16;
    while (capacity < (slotsUsed_ + 1) * 2)
        capacity *= 2;
    std::vector<quint32> old(capacity, EmptySlot);
    // The old slots are left in `old` for re-inserting; tombstones are dropped, hence the reset
    // count.
    old.swap(slots_);
    slotsForgotten_ = 0;
    const std::size_t mask = capacity - 1;
    for (const quint32 id : old) {
        if (id >= ForgottenSlot)
            continue;
        std::size_t slot = hashOf(row(id).folder, name(id)) & mask;
        // The re-inserted ids are all distinct, so the first empty slot will do without comparing
        // names.
        while (slots_[slot] != EmptySlot)
            slot = (slot + 1) & mask;
        slots_[slot] = id;
    }
}

void RowStore::forget(quint32 id)
{
    const Row& gone = row(id);
    const std::size_t mask = slots_.size() - 1;
    // Follows the same probe as add until the row's own id or an empty slot; the row and its name
    // stay readable by id and only leave the index.
    for (std::size_t slot = hashOf(gone.folder, name(id)) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == id) {
            slots_[slot] = ForgottenSlot;
            --slotsUsed_;
            ++slotsForgotten_;
            ++forgotten_;
            return;
        }
        // The id is not in the index, as after a second forget, and nothing changes.
        if (slots_[slot] == EmptySlot)
            return;
    }
}

void RowStore::compact(std::vector<quint32>& first, std::vector<quint32>& second)
{
    // Builds a store holding only the ids in first, then second, rewriting each id in place to its
    // new number, and then replaces this one whole.
    RowStore kept;
    std::size_t capacity = 16;
    // Sizing the table up front by growIndex's rule keeps add from growing it during the copy: 100
    // ids need 202, so 256 slots.
    while (capacity < (first.size() + second.size() + 1) * 2)
        capacity *= 2;
    kept.slots_.assign(capacity, EmptySlot);
    for (std::vector<quint32>* ids : {&first, &second}) {
        for (quint32& id : *ids) {
            const Row& old = row(id);
            // Each listed id must have a distinct folder and name, since add gives no id for a
            // duplicate.
            const quint32 newId = *kept.add(folder(id), name(id));
            Row& moved = kept.row(newId);
            moved.length = old.length;
            moved.modified = old.modified;
            moved.nanoseconds = old.nanoseconds;
            moved.seconds = old.seconds;
            // Only the measured values and the fresh flag are carried over; add has already set
            // folder and name.
            moved.fresh = old.fresh;
            id = newId;
        }
    }
    *this = std::move(kept);
}

// Name chunks shared out through NameChunks stay with whoever still holds them.
void RowStore::clear()
{
    *this = RowStore();
}
