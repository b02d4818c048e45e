#pragma once

#include "core/transfer/content_encoding.h"
#include "core/transfer/transfer_size.h"
#include "core/walk/file_system.h"

#include <QHash>

#include <mutex>
#include <optional>
#include <vector>

// The compressed sizes worked out in this session, by the file's identity and the encoding: a
// file read once for Brotli is not read again for Brotli until it changes, so switching back and
// forth between encodings costs a look at each file, not a compression.
//
// Sizes of files that left the list are of no use and would stay for the session: a look at
// every row of the list (each compression run makes one) marks the files it meets, and once it
// has met them all, whatever it did not mark goes.
class TransferSizeCache
{
public:
    struct Key
    {
        FileIdentity file;
        Compression compression;
        friend bool operator==(const Key& a, const Key& b)
        {
            return a.file == b.file && a.compression.encoding == b.compression.encoding &&
                   a.compression.level == b.compression.level;
        }
    };

    std::optional<TransferSize> find(const Key& key) const;
    void insert(const Key& key, const TransferSize& size);
    void clear();
    qsizetype size() const;

    // A look at the rows starts: its number, for keep() and sweep().
    quint32 startMarking();
    // The file is a row's: its sizes of every encoding stay at the sweep of `mark`.
    void keep(const FileIdentity& file, quint32 mark);
    // Forgets the sizes of every file that the look `mark` did not keep, unless a newer look
    // has started since (it sweeps in its turn). Sizes inserted since the look started stay.
    void sweep(quint32 mark);

private:
    // 16 bytes, as a size alone: the mark takes the room the problem leaves.
    struct Entry
    {
        qint64 bytes = 0;
        TransferProblem problem = TransferProblem::None;
        quint32 mark = 0;
    };

    mutable std::mutex mutex_;
    QHash<Key, Entry> sizes_;
    // Every compression a size was kept for, so that keep() finds a file's sizes of each.
    std::vector<Compression> compressions_;
    quint32 lastMark_ = 0;
};

size_t qHash(const TransferSizeCache::Key& key, size_t seed = 0);
