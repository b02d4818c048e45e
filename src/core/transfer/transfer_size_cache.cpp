#include "core/transfer/transfer_size_cache.h"

#include <algorithm>

std::optional<TransferSize> TransferSizeCache::find(const Key& key) const
{
    const std::lock_guard lock(mutex_);
    const auto it = sizes_.constFind(key);
    if (it == sizes_.constEnd())
        return std::nullopt;
    return TransferSize{it->bytes, it->problem};
}

void TransferSizeCache::insert(const Key& key, const TransferSize& size)
{
    const std::lock_guard lock(mutex_);
    // Marked by the newest look: a size that comes in while a look runs belongs to a row it
    // may have passed already.
    sizes_.insert(key, Entry{size.bytes, size.problem, lastMark_});
    const auto known = [&key](const Compression& c) {
        return c.encoding == key.compression.encoding && c.level == key.compression.level;
    };
    if (std::none_of(compressions_.begin(), compressions_.end(), known))
        compressions_.push_back(key.compression);
}

void TransferSizeCache::clear()
{
    const std::lock_guard lock(mutex_);
    // Swapped rather than cleared, so that the table's room goes too.
    QHash<Key, Entry>().swap(sizes_);
}

qsizetype TransferSizeCache::size() const
{
    const std::lock_guard lock(mutex_);
    return sizes_.size();
}

quint32 TransferSizeCache::startMarking()
{
    const std::lock_guard lock(mutex_);
    return ++lastMark_;
}

void TransferSizeCache::keep(const FileIdentity& file, quint32 mark)
{
    const std::lock_guard lock(mutex_);
    for (const Compression& compression : compressions_) {
        const auto it = sizes_.find(Key{file, compression});
        // A look of an earlier choice, still finishing, never takes back a newer look's mark.
        if (it != sizes_.end() && it->mark < mark)
            it->mark = mark;
    }
}

void TransferSizeCache::sweep(quint32 mark)
{
    const std::lock_guard lock(mutex_);
    if (mark != lastMark_)
        return;
    const qsizetype before = sizes_.size();
    sizes_.removeIf([mark](const auto& entry) { return entry.value().mark < mark; });
    // A table that lost most of its sizes shrinks to them, so that its room goes back as well.
    if (sizes_.size() < before / 2)
        sizes_.squeeze();
}

size_t qHash(const TransferSizeCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.file.device, key.file.inode, key.file.length, key.file.modified,
                      key.file.nanoseconds, int(key.compression.encoding), key.compression.level);
}
