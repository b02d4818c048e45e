#pragma once

#include "core/transfer/content_encoding.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Compressed sizes kept between runs in a folder of small files, one per content, encoding and
// level. They are found by the content's hash, never by a modification time: a fresh checkout
// has new times but the same bytes. Runs at the same time each write a new file and rename it
// into place, so no reader ever sees half an entry; an entry that does not read back exactly as
// written (cut short, changed, from another library version) is computed again, never trusted.
class SizeCache
{
public:
    // `folder` is absolute; it is made on the first store.
    explicit SizeCache(QByteArray folder);

    std::optional<qint64> find(const QByteArray& contentHash, qint64 length,
                               const Compression& compression) const;
    // A failed store only costs the next run the time: it is not an error of this one.
    void store(const QByteArray& contentHash, qint64 length, const Compression& compression,
               qint64 compressedSize) const;

    // The entry's file, for a test that damages one.
    QByteArray entryPath(const QByteArray& contentHash, const Compression& compression) const;

private:
    QByteArray entryText(const QByteArray& contentHash, qint64 length,
                         const Compression& compression, qint64 compressedSize) const;

    QByteArray folder_;
};
