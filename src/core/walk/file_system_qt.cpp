#include "core/walk/file_system.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

// The portable variant for systems without POSIX calls; paths are UTF-8 bytes there.

std::optional<FileFacts> readFileFacts(const QByteArray& path)
{
    const QFileInfo info(QString::fromUtf8(path));
    if (!info.exists())
        return std::nullopt;
    const qint64 milliseconds = info.lastModified().toMSecsSinceEpoch();
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    return FileFacts{info.isDir() ? 0 : info.size(), seconds,
                     qint32((milliseconds - seconds * 1000) * 1000000)};
}

bool isFolder(const QByteArray& path)
{
    return QFileInfo(QString::fromUtf8(path)).isDir();
}

bool listFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const QDir dir(QString::fromUtf8(folder));
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QFileInfoList infos = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : infos)
        entries.push_back({info.fileName().toUtf8(), info.isDir()});
    return true;
}

std::optional<FolderIdentity> folderIdentity(const QByteArray& folder)
{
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
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const FolderEntry& listed : entries) {
        if (cancelled && *cancelled)
            break;
        if (listed.name.startsWith('.'))
            continue;
        const QByteArray path = prefix + listed.name;
        EntryFacts entry;
        entry.isFolder = listed.isFolder;
        entry.facts = readFileFacts(path);
        if (entry.isFolder)
            entry.identity = folderIdentity(path);
        visit(listed.name, entry);
    }
    return true;
}

QByteArray nativePathBytes(const QString& path)
{
    return path.toUtf8();
}

QString pathText(const QByteArray& path)
{
    return QString::fromUtf8(path);
}
