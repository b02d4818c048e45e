#include "core/transfer/size_cache.h"

#include "core/transfer/stream_compressor.h"
#include "core/walk/file_system.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// An entry is one line of a few hundred bytes; a larger file is no entry.
constexpr qint64 LargestEntry = 512;
constexpr char Magic[] = "ladeuhr-size 1";

// The last field of an entry: a check over all before it, so that a file cut short or changed
// by hand does not read as a size.
QByteArray checkOf(QByteArrayView text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(8).toHex();
}

} // namespace

SizeCache::SizeCache(QByteArray folder)
    : folder_(std::move(folder))
{}

QByteArray SizeCache::entryPath(const QByteArray& contentHash, const Compression& compression) const
{
    return folder_ + '/' + contentHash.toHex() + '-' + encodingName(compression.encoding) + '-' +
           QByteArray::number(compression.level);
}

QByteArray SizeCache::entryText(const QByteArray& contentHash, qint64 length,
                                const Compression& compression, qint64 compressedSize) const
{
    const QByteArray fields = QByteArray(Magic) + ' ' + contentHash.toHex() + ' ' +
                              encodingName(compression.encoding) + ' ' +
                              QByteArray::number(compression.level) + ' ' +
                              compressorVersion(compression.encoding) + ' ' +
                              QByteArray::number(length) + ' ' + QByteArray::number(compressedSize);
    return fields + ' ' + checkOf(fields) + '\n';
}

std::optional<qint64> SizeCache::find(const QByteArray& contentHash, qint64 length,
                                      const Compression& compression) const
{
    // Only a regular file is read, never waited on; whatever it holds must be, byte for byte,
    // the entry this run would write with the size it claims.
    const RegularFileRead read = readRegularFile(entryPath(contentHash, compression), LargestEntry);
    if (read.problem != ReadProblem::None || read.cut)
        return std::nullopt;
    const QByteArray& text = read.bytes;
    const qsizetype lastSpace = text.lastIndexOf(' ');
    const qsizetype sizeStart = text.lastIndexOf(' ', lastSpace - 1) + 1;
    if (lastSpace <= 0 || sizeStart <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 size = text.mid(sizeStart, lastSpace - sizeStart).toLongLong(&ok);
    if (!ok || size < 0 || text != entryText(contentHash, length, compression, size))
        return std::nullopt;
    return size;
}

void SizeCache::store(const QByteArray& contentHash, qint64 length, const Compression& compression,
                      qint64 compressedSize) const
{
    const QString folder = QFile::decodeName(folder_);
    if (!QDir().mkpath(folder))
        return;
    // The new file is made afresh (O_EXCL: a link planted under its name is not followed), and
    // the rename replaces whatever has the entry's name instead of writing through it.
    QTemporaryFile file(folder + QStringLiteral("/.new-XXXXXX"));
    const QByteArray text = entryText(contentHash, length, compression, compressedSize);
    if (!file.open() || file.write(text) != text.size() || !file.flush())
        return;
    const QByteArray temporary = QFile::encodeName(file.fileName());
    file.close();
    if (std::rename(temporary.constData(), entryPath(contentHash, compression).constData()) == 0)
        file.setAutoRemove(false);
}
