/*
 * Implements the walk's file-system calls with Qt's QFileInfo, QDir, QFile and QSaveFile, and
 * treats every path as UTF-8 bytes. Qt exposes no device or inode numbers. File identities
 * therefore carry zeros there, and folder identities carry the canonical path instead.
 * measureFolder is built on listFolder plus a readFileFacts and folderIdentity lookup per entry.
 * Reading in pieces compares size and modification time before and after, which is how it notices
 * a rewrite.
 */
#include "core/walk/file_system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <vector>

// The portable variant for systems without POSIX calls; paths are UTF-8 bytes there.

std::optional<FileFacts> readFileFacts(const QByteArray& path)
{
    const QFileInfo info(QString::fromUtf8(path));
    if (!info.exists())
        return std::nullopt;
    const qint64 milliseconds = info.lastModified().toMSecsSinceEpoch();
    // Floors the division so the sub-second part stays in 0..999999999: for -1500 ms, -1500/1000
    // is -1 with remainder -500, so seconds becomes -2 and nanoseconds (-1500 + 2000) * 1000000 =
    // 500000000.
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    // A folder's length is 0, as in the POSIX variant; times are only millisecond-precise here, so
    // nanoseconds are always a multiple of 1000000.
    return FileFacts{info.isDir() ? 0 : info.size(), seconds,
                     qint32((milliseconds - seconds * 1000) * 1000000)};
}

std::optional<FileIdentity> fileIdentity(const QByteArray& path)
{
    const std::optional<FileFacts> facts = readFileFacts(path);
    if (!facts)
        return std::nullopt;
    const QFileInfo info(QString::fromUtf8(path));
    // Device and inode are zero, so identities built here differ only by length, time and the
    // regular-file flag.
    return FileIdentity{0, 0, facts->length, facts->modified, facts->nanoseconds, info.isFile()};
}

bool isFolder(const QByteArray& path)
{
    return QFileInfo(QString::fromUtf8(path)).isDir();
}

bool listFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const QDir dir(QString::fromUtf8(folder));
    // A missing folder and an unreadable one both report failure.
    if (!dir.exists() || !dir.isReadable())
        return false;
    // Hidden and System keep dot-names and system entries so callers decide what to skip;
    // NoDotAndDotDot drops . and .., and Unsorted spares a sort nobody needs.
    const QFileInfoList infos = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : infos)
        entries.push_back({info.fileName().toUtf8(), info.isDir()});
    return true;
}

std::optional<FolderIdentity> folderIdentity(const QByteArray& folder)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, which gives
    // nullopt.
    const QString canonical = QFileInfo(QString::fromUtf8(folder)).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return FolderIdentity{0, 0, canonical.toUtf8()};
}

EntryFacts pathFacts(const QByteArray& path)
{
    EntryFacts entry;
    entry.isFolder = isFolder(path);
    entry.facts = readFileFacts(path);
    if (entry.isFolder)
        entry.identity = folderIdentity(path);
    return entry;
}

bool measureFolder(const QByteArray& folder, const EntryVisitor& visit,
                   const std::atomic<bool>* cancelled)
{
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, entries))
        return false;
    // "/a" becomes "/a/", while "/a/" stays as it is.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const FolderEntry& listed : entries) {
        if (cancelled && *cancelled)
            break;
        // Skips every dot-name, as the POSIX variant does.
        if (listed.name.startsWith('.'))
            continue;
        const QByteArray path = prefix + listed.name;
        EntryFacts entry;
        entry.isFolder = listed.isFolder;
        // Stays nullopt for a dangling link, giving a row without figures.
        entry.facts = readFileFacts(path);
        if (entry.isFolder)
            entry.identity = folderIdentity(path);
        visit(listed.name, entry);
    }
    return true;
}

namespace {

constexpr qint64 InputPiece = 256 * 1024;

// What a rewrite changes here: without an inode, the size and the modification time.
bool sameFile(const QFileInfo& before, const QFileInfo& after)
{
    // Same size and same modification time to the millisecond count as unchanged.
    return after.exists() && before.size() == after.size() &&
           before.lastModified() == after.lastModified();
}

} // namespace

PieceReadResult readRegularFileInPieces(const QByteArray& path, const PieceReading& reading)
{
    const QString name = QString::fromUtf8(path);
    const QFileInfo before(name);
    if (!before.exists())
        return {ReadProblem::Missing, false};
    // Checked before opening, since opening a FIFO would wait for a writer.
    if (!before.isFile())
        return {ReadProblem::NotRegular, false};
    QFile file(name);
    // Unbuffered sends each read to the file itself, not through QFile's own buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {ReadProblem::Unreadable, false};
    if (reading.opened) {
        const ReadProblem refused = reading.opened(before.size());
        if (refused != ReadProblem::None)
            return {refused, false};
    }
    // Between 1 byte and 256 KiB: a limit of 100 gives 100 bytes; a limit of 0 gives 1 byte and
    // the loop below never runs.
    std::vector<char> buffer(std::size_t(std::min(InputPiece, std::max<qint64>(reading.limit, 1))));
    qint64 total = 0;
    PieceReadResult result;
    while (total < reading.limit) {
        const qint64 got =
            file.read(buffer.data(), std::min(qint64(buffer.size()), reading.limit - total));
        if (got < 0)
            return {ReadProblem::Unreadable, false};
        if (got == 0)
            break;
        total += got;
        if (reading.take && !reading.take(QByteArrayView(buffer.data(), qsizetype(got))))
            return {ReadProblem::Stopped, false};
    }
    // Only after exactly limit bytes, one extra byte shows whether the file went on: limit 10 and
    // an 11-byte file set cut.
    if (total == reading.limit) {
        char probe = 0;
        result.cut = file.read(&probe, 1) > 0;
    }
    // A new QFileInfo reads the entry as it is now.
    if (!sameFile(before, QFileInfo(name)))
        result.problem = ReadProblem::Changed;
    return result;
}

PathKind pathKind(const QByteArray& path)
{
    const QFileInfo info(QString::fromUtf8(path));
    if (!info.exists())
        return PathKind::Missing;
    if (info.isDir())
        return PathKind::Folder;
    return info.isFile() ? PathKind::Regular : PathKind::Other;
}

QByteArray nativePathBytes(const QString& path)
{
    return path.toUtf8();
}

QString pathText(const QByteArray& path)
{
    return QString::fromUtf8(path);
}

AppendResult appendToExistingFile(const QByteArray& path, QByteArrayView bytes)
{
    const QFileInfo place(QString::fromUtf8(path));
    // A missing path falls through to open, where ExistingOnly refuses to create it.
    if (place.exists() && !place.isFile())
        return {AppendProblem::NotRegular, 0};
    QFile file(place.filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return {AppendProblem::Failed, place.exists() ? EACCES : ENOENT};
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return {AppendProblem::Failed, EIO};
    return {};
}

bool replaceFileContent(const QByteArray& path, QByteArrayView content)
{
    const QFileInfo place(QString::fromUtf8(path));
    if (place.exists() && !place.isWritable())
        return false;
    // QSaveFile writes a temporary file and renames it only on commit, so the target keeps its old
    // content if writing fails.
    QSaveFile file(place.filePath());
    return file.open(QIODevice::WriteOnly) &&
           file.write(content.data(), content.size()) == content.size() && file.commit();
}

std::optional<QByteArray> smallRegularFile(const QByteArray& path, qint64 limit)
{
    const QFileInfo place(QString::fromUtf8(path));
    // A missing file yields empty content, not failure, like ENOENT in the POSIX variant.
    if (!place.exists())
        return QByteArray();
    if (!place.isFile())
        return std::nullopt;
    QFile file(place.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

LinkFacts linkFacts(const QByteArray& path)
{
    const QFileInfo place(QString::fromUtf8(path));
    if (!place.isSymLink())
        return {};
    // For a dangling link the canonical path is empty, so the target is empty while the entry
    // still counts as a link.
    return {true, place.canonicalFilePath().toUtf8()};
}

QByteArray currentFolderBytes()
{
    return QDir::currentPath().toUtf8();
}
