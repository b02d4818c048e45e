#include "main_window/file_system.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

std::optional<FileFacts> readFileFacts(const QByteArray& path)
{
    struct stat facts;
    if (::stat(path.constData(), &facts) != 0)
        return std::nullopt;
    // A folder's own entry has no download size; ext4 would report 4096 here.
    const qint64 length = S_ISDIR(facts.st_mode) ? 0 : static_cast<qint64>(facts.st_size);
    return FileFacts{length, static_cast<qint64>(facts.st_mtim.tv_sec)};
}

bool isFolder(const QByteArray& path)
{
    struct stat facts;
    return ::stat(path.constData(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool listFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        // Links are followed (a web server would serve what they point to); file systems
        // that do not fill d_type need a stat as well.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat facts;
            folderEntry = ::fstatat(dirFd, name, &facts, 0) == 0 && S_ISDIR(facts.st_mode);
        }
        entries.push_back({QByteArray(name), folderEntry});
    }
    ::closedir(dir);
    return true;
}

std::optional<FolderIdentity> folderIdentity(const QByteArray& folder)
{
    struct stat facts;
    if (::stat(folder.constData(), &facts) != 0)
        return std::nullopt;
    return FolderIdentity{static_cast<quint64>(facts.st_dev), static_cast<quint64>(facts.st_ino)};
}

QByteArray nativePathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

QString pathText(const QByteArray& path)
{
    return QFile::decodeName(path);
}
