#include "core/walk/file_system.h"

#include <QFile>

#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder handle that closes itself.
class FolderHandle
{
public:
    explicit FolderHandle(int fd)
        : fd_(fd)
    {}
    ~FolderHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Calls `call(folderFd, relativePath)` for a path of any length. The kernel takes a path of
// up to PATH_MAX bytes in one piece; a deeper one is opened a stretch of folders at a time, so
// that a tree has no depth limit but memory. Returns -1 when the path cannot be reached.
template <typename Call> int atPath(const QByteArray& path, Call call)
{
    if (path.size() < PATH_MAX)
        return call(AT_FDCWD, path.constData());

    qsizetype start = 0;
    FolderHandle folder(path.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                             : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (folder.fd() >= 0) {
        while (start < path.size() && path[start] == '/')
            ++start;
        if (path.size() - start < PATH_MAX)
            return call(folder.fd(), path.constData() + start);
        // The longest stretch that ends at a separator and fits in one call; a single name is
        // never longer than NAME_MAX, so there always is one.
        const qsizetype cut = path.lastIndexOf('/', start + PATH_MAX - 2);
        if (cut <= start)
            return -1;
        const QByteArray stretch = path.mid(start, cut - start);
        folder.reset(::openat(folder.fd(), stretch.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        start = cut;
    }
    return -1;
}

bool statPath(const QByteArray& path, struct stat& facts)
{
    return atPath(path, [&facts](int folder, const char* relative) {
               return ::fstatat(folder, relative, &facts, 0);
           }) == 0;
}

FileFacts fileFacts(const struct stat& facts)
{
    // A folder's own entry has no download size; ext4 would report 4096 here.
    const qint64 length = S_ISDIR(facts.st_mode) ? 0 : static_cast<qint64>(facts.st_size);
    return FileFacts{length, static_cast<qint64>(facts.st_mtim.tv_sec),
                     static_cast<qint32>(facts.st_mtim.tv_nsec)};
}

FolderIdentity identityOf(const struct stat& facts)
{
    return FolderIdentity{
        static_cast<quint64>(facts.st_dev), static_cast<quint64>(facts.st_ino), {}};
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Opens a folder for listing. O_DIRECTORY refuses anything but a folder before it is opened, so
// a FIFO or a device in the tree is never opened.
DIR* openFolder(const QByteArray& folder)
{
    const int fd = atPath(folder, [](int parent, const char* relative) {
        return ::openat(parent, relative, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    });
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return dir;
}

} // namespace

std::optional<FileFacts> readFileFacts(const QByteArray& path)
{
    struct stat facts;
    if (!statPath(path, facts))
        return std::nullopt;
    return fileFacts(facts);
}

bool isFolder(const QByteArray& path)
{
    struct stat facts;
    return statPath(path, facts) && S_ISDIR(facts.st_mode);
}

EntryFacts pathFacts(const QByteArray& path)
{
    EntryFacts entry;
    struct stat facts;
    if (!statPath(path, facts))
        return entry;
    entry.isFolder = S_ISDIR(facts.st_mode);
    entry.facts = fileFacts(facts);
    if (entry.isFolder)
        entry.identity.emplace(identityOf(facts));
    return entry;
}

bool listFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (isDotOrDotDot(name))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        // Links are followed (a web server would serve what they point to); file systems
        // that do not fill d_type need a stat as well.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat facts;
            folderEntry = ::fstatat(fd, name, &facts, 0) == 0 && S_ISDIR(facts.st_mode);
        }
        entries.push_back({QByteArray(name), folderEntry});
    }
    ::closedir(dir);
    return true;
}

bool measureFolder(const QByteArray& folder, const EntryVisitor& visit,
                   const std::atomic<bool>* cancelled)
{
    DIR* dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* listed = ::readdir(dir)) {
        if (cancelled && *cancelled)
            break;
        const char* name = listed->d_name;
        if (name[0] == '.')
            continue;
        EntryFacts entry;
        struct stat facts;
        if (::fstatat(fd, name, &facts, 0) == 0) {
            entry.isFolder = S_ISDIR(facts.st_mode);
            entry.facts = fileFacts(facts);
            if (entry.isFolder)
                entry.identity.emplace(identityOf(facts));
        } else {
            // Unreadable, or a dangling link: a row without figures, or a folder that will
            // not open.
            entry.isFolder = listed->d_type == DT_DIR;
        }
        visit(QByteArrayView(name, qsizetype(std::strlen(name))), entry);
    }
    ::closedir(dir);
    return true;
}

std::optional<FolderIdentity> folderIdentity(const QByteArray& folder)
{
    struct stat facts;
    if (!statPath(folder, facts))
        return std::nullopt;
    return identityOf(facts);
}

QByteArray nativePathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

QString pathText(const QByteArray& path)
{
    return QFile::decodeName(path);
}
