#include "core/walk/file_system.h"

#include "core/walk/file_descriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls `call(folderFd, relativePath)` for a path of any length. The kernel takes a path of
// up to PATH_MAX bytes in one piece; a deeper one is opened a stretch of folders at a time, so
// that a tree has no depth limit but memory. Returns -1 when the path cannot be reached.
template <typename Call> int atPath(const QByteArray& path, Call call)
{
    if (path.size() < PATH_MAX)
        return call(AT_FDCWD, path.constData());

    qsizetype start = 0;
    FileDescriptor folder(path.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                               : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (folder.isOpen()) {
        while (start < path.size() && path[start] == '/')
            ++start;
        if (path.size() - start < PATH_MAX)
            return call(folder.get(), path.constData() + start);
        // The longest stretch that ends at a separator and fits in one call; a single name is
        // never longer than NAME_MAX, so there always is one.
        const qsizetype cut = path.lastIndexOf('/', start + PATH_MAX - 2);
        if (cut <= start)
            return -1;
        const QByteArray stretch = path.mid(start, cut - start);
        folder.reset(::openat(folder.get(), stretch.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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
FileDescriptor openFolder(const QByteArray& folder)
{
    return FileDescriptor(atPath(folder, [](int parent, const char* relative) {
        return ::openat(parent, relative, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    }));
}

// A folder's entries read straight from the kernel, a buffer at a time, on the descriptor the
// folder was opened with: a DIR stream would be a second owner of that descriptor, one closed
// by hand.
class FolderEntries
{
public:
    explicit FolderEntries(int folder)
        : folder_(folder)
    {}
    // The next entry, nullptr at the end; a folder that fails while being read ends there, as
    // readdir() would.
    const struct dirent64* next()
    {
        if (at_ >= filled_) {
            const ssize_t got = ::getdents64(folder_, buffer_, sizeof buffer_);
            if (got <= 0)
                return nullptr;
            filled_ = std::size_t(got);
            at_ = 0;
        }
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_ + at_);
        at_ += entry->d_reclen;
        return entry;
    }

private:
    int folder_;
    // As large as glibc's own readdir() buffer, so a folder is read in as few calls.
    alignas(struct dirent64) char buffer_[32768];
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
};

constexpr qint64 InputPiece = 256 * 1024;

// Opens for reading without ever blocking: without O_NONBLOCK, opening a FIFO waits for a writer
// for ever. The compressing threads each hold a descriptor for a moment, so with a tight
// descriptor limit one of them may find none free: it waits a little for another thread to give
// its descriptor back rather than blame the file.
FileDescriptor openForReading(const QByteArray& path)
{
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        const int fd = atPath(path, [](int folder, const char* relative) {
            return ::openat(folder, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        });
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE) ||
            std::chrono::steady_clock::now() >= giveUp)
            return FileDescriptor(fd);
        std::this_thread::sleep_for(5ms);
    }
}

ReadProblem openProblem(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ReadProblem::Missing;
    case EMFILE:
    case ENFILE:
        return ReadProblem::NoDescriptors;
    case ENXIO: // a socket, or a FIFO's other end
    case ENODEV:
        return ReadProblem::NotRegular;
    default:
        return ReadProblem::Unreadable;
    }
}

// What a rewrite changes, whatever it leaves the size at: a rewrite in place moves the times, a
// file renamed over the old one has another inode.
bool sameFile(const struct stat& before, const struct stat& after)
{
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
           before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
           before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

std::optional<FileFacts> readFileFacts(const QByteArray& path)
{
    struct stat facts;
    if (!statPath(path, facts))
        return std::nullopt;
    return fileFacts(facts);
}

std::optional<FileIdentity> fileIdentity(const QByteArray& path)
{
    struct stat facts;
    if (!statPath(path, facts))
        return std::nullopt;
    const FileFacts read = fileFacts(facts);
    return FileIdentity{quint64(facts.st_dev), quint64(facts.st_ino), read.length,
                        read.modified,         read.nanoseconds,      S_ISREG(facts.st_mode)};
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
    const FileDescriptor listed = openFolder(folder);
    if (!listed.isOpen())
        return false;
    const int fd = listed.get();
    FolderEntries reader(fd);
    while (const struct dirent64* entry = reader.next()) {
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
    return true;
}

bool measureFolder(const QByteArray& folder, const EntryVisitor& visit,
                   const std::atomic<bool>* cancelled)
{
    const FileDescriptor opened = openFolder(folder);
    if (!opened.isOpen())
        return false;
    const int fd = opened.get();
    FolderEntries reader(fd);
    while (const struct dirent64* listed = reader.next()) {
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
    return true;
}

std::optional<FolderIdentity> folderIdentity(const QByteArray& folder)
{
    struct stat facts;
    if (!statPath(folder, facts))
        return std::nullopt;
    return identityOf(facts);
}

PieceReadResult readRegularFileInPieces(const QByteArray& path, const PieceReading& reading)
{
    const FileDescriptor file = openForReading(path);
    if (!file.isOpen())
        return {openProblem(errno), false};
    struct stat before;
    if (::fstat(file.get(), &before) != 0)
        return {ReadProblem::Unreadable, false};
    if (!S_ISREG(before.st_mode))
        return {ReadProblem::NotRegular, false};
    if (reading.opened) {
        const ReadProblem refused = reading.opened(qint64(before.st_size));
        if (refused != ReadProblem::None)
            return {refused, false};
    }
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<char> buffer(std::size_t(std::min(InputPiece, std::max<qint64>(reading.limit, 1))));
    qint64 total = 0;
    PieceReadResult result;
    while (total < reading.limit) {
        const qint64 wanted = std::min(qint64(buffer.size()), reading.limit - total);
        const ssize_t got = ::read(file.get(), buffer.data(), std::size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {ReadProblem::Unreadable, false};
        if (got == 0)
            break;
        total += got;
        if (reading.take && !reading.take(QByteArrayView(buffer.data(), qsizetype(got))))
            return {ReadProblem::Stopped, false};
    }
    if (total == reading.limit) {
        char probe = 0;
        ssize_t got = 0;
        do
            got = ::read(file.get(), &probe, 1);
        while (got < 0 && errno == EINTR);
        result.cut = got > 0;
    }
    struct stat after;
    struct stat atPathNow;
    if (::fstat(file.get(), &after) != 0 || !sameFile(before, after) ||
        !statPath(path, atPathNow) || atPathNow.st_dev != before.st_dev ||
        atPathNow.st_ino != before.st_ino)
        result.problem = ReadProblem::Changed;
    return result;
}

AppendResult appendToExistingFile(const QByteArray& path, QByteArrayView bytes)
{
    FileDescriptor file(atPath(path, [](int folder, const char* relative) {
        return ::openat(folder, relative, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    // ENXIO: a FIFO without a reader.
    if (!file.isOpen())
        return errno == ENXIO || errno == EISDIR ? AppendResult{AppendProblem::NotRegular, 0}
                                                 : AppendResult{AppendProblem::Failed, errno};
    struct stat facts = {};
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return {AppendProblem::NotRegular, 0};
    if (!writeAll(file.get(), bytes))
        return {AppendProblem::Failed, errno};
    // Some file systems (NFS) report a failed write only when the file is closed.
    if (!file.close())
        return {AppendProblem::Failed, errno};
    return {};
}

bool replaceFileContent(const QByteArray& target, QByteArrayView content)
{
    // A file the user has made read-only is kept as it is, though its folder would allow the
    // rename.
    if (::access(target.constData(), W_OK) != 0 && errno != ENOENT)
        return false;
    QByteArray temporary = target + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen())
        return false;
    struct stat old;
    const bool keptMode =
        ::stat(target.constData(), &old) != 0 || ::fchmod(file.get(), old.st_mode & 07777) == 0;
    if (!keptMode || !writeAll(file.get(), content) || ::fsync(file.get()) != 0 || !file.close() ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // The rename reaches the disk with its folder; the new content is already there, so a
    // failure here loses nothing.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : target.left(slash);
    const FileDescriptor folderFile(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFile.isOpen())
        ::fsync(folderFile.get());
    return true;
}

std::optional<QByteArray> smallRegularFile(const QByteArray& path, qint64 limit)
{
    struct stat facts;
    if (::stat(path.constData(), &facts) != 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (!S_ISREG(facts.st_mode))
        return std::nullopt;
    // Opened by open() itself, not openat() as the walk does: the settings' tests put a FIFO in
    // the file's place at the very moment it is opened, through their own open().
    const FileDescriptor file(
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    QByteArray content(qsizetype(limit), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < content.size()) {
        const ssize_t got =
            ::read(file.get(), content.data() + filled, std::size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    return content;
}

LinkFacts linkFacts(const QByteArray& path)
{
    struct stat facts;
    if (::lstat(path.constData(), &facts) != 0 || !S_ISLNK(facts.st_mode))
        return {};
    LinkFacts link{true, {}};
    if (char* const target = ::realpath(path.constData(), nullptr)) {
        link.target = QByteArray(target);
        std::free(target);
    }
    return link;
}

QByteArray currentFolderBytes()
{
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    while (::getcwd(folder.data(), std::size_t(folder.size())) == nullptr) {
        if (errno != ERANGE)
            return QByteArray();
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder;
}

PathKind pathKind(const QByteArray& path)
{
    struct stat facts;
    if (!statPath(path, facts))
        return PathKind::Missing;
    if (S_ISDIR(facts.st_mode))
        return PathKind::Folder;
    return S_ISREG(facts.st_mode) ? PathKind::Regular : PathKind::Other;
}

QByteArray nativePathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

QString pathText(const QByteArray& path)
{
    return QFile::decodeName(path);
}
