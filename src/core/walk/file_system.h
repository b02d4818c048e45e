#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The little the program asks of the file system, in one small file per platform.

// The length of an entry that could not be read, in the walk's entries and in the rows alike.
inline constexpr qint64 NotMeasured = -1;

struct FileFacts
{
    qint64 length = 0;      // a folder's own entry counts as 0 bytes
    qint64 modified = 0;    // seconds since the epoch
    qint32 nanoseconds = 0; // of the modification time, within its second
};

// Length and modification time of a path, following links; nullopt when it cannot be read.
std::optional<FileFacts> readFileFacts(const QByteArray& path);

// What makes a file's content the same content for as long as it is not written: the file
// (device and inode; 0 and 0 where the system has none) with its length and modification time.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 length = 0;
    qint64 modified = 0;
    qint32 nanoseconds = 0;
    bool regular = false; // not a folder, FIFO, socket or device
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> fileIdentity(const QByteArray& path);

// Whether the path names a folder, following links.
bool isFolder(const QByteArray& path);

struct FolderEntry
{
    QByteArray name;
    bool isFolder = false;
};

// The folder's entries in the order the file system lists them, "." and ".." left out.
// False when the folder cannot be listed.
bool listFolder(const QByteArray& folder, std::vector<FolderEntry>& entries);

// What makes a folder the same folder, however it is reached: device and inode where the
// system has them, the canonical path where it has not. Either is unique, so no two folders are
// ever taken for one.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray canonicalPath;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};
std::optional<FolderIdentity> folderIdentity(const QByteArray& folder);

// What a folder entry names, links followed.
struct EntryFacts
{
    bool isFolder = false;
    std::optional<FileFacts> facts;         // nullopt when it cannot be read
    std::optional<FolderIdentity> identity; // folders only, when they can be read
};

// What a path names, links followed, from one look at it: a path given to be walked needs all
// of it at once.
EntryFacts pathFacts(const QByteArray& path);

// Lists the folder and reads the facts of every entry in one go, each entry relative to the
// open folder, which spares the kernel the lookup of the whole path for every file. Entries
// whose names begin with a dot are left out: they are not part of a page. False when the folder
// cannot be listed. Once `cancelled` is set the listing ends after the entry in hand: a folder
// of a hundred thousand files must not keep a closing window waiting.
using EntryVisitor = std::function<void(QByteArrayView name, const EntryFacts& entry)>;
bool measureFolder(const QByteArray& folder, const EntryVisitor& visit,
                   const std::atomic<bool>* cancelled = nullptr);

// Why a file was not read, or not read whole.
enum class ReadProblem {
    None,
    Missing,       // nothing by that name, or a dangling link
    Unreadable,    // no permission, an input/output error
    NotRegular,    // a folder, FIFO, socket or device: never read, and never waited on
    Changed,       // its size, modification time or inode differ after the reading
    NoDescriptors, // the process had no file descriptor left for it, even after waiting
    Stopped,       // the caller ended the reading
};

// How a piece-wise reading goes. `opened` is told the length of the regular file before the
// first byte is read and may refuse it; `take` gets each piece and may end the reading.
struct PieceReading
{
    qint64 limit = 0; // no byte past this is read
    std::function<ReadProblem(qint64 length)> opened;
    std::function<bool(QByteArrayView piece)> take;
};

struct PieceReadResult
{
    ReadProblem problem = ReadProblem::None;
    bool cut = false; // the file goes on past `limit`
};

// Reads the file at `path` from its start in pieces of bounded size, never blocking: a FIFO,
// socket or device is refused before a byte is read. The file's size, modification time (to the
// nanosecond), change time and inode are compared before and after the reading, so content
// rewritten meanwhile, even at the same size, is Changed rather than a silent mix.
PieceReadResult readRegularFileInPieces(const QByteArray& path, const PieceReading& reading);

struct RegularFileRead
{
    QByteArray bytes; // at most `limit` of them
    bool cut = false; // the file goes on past `limit`
    ReadProblem problem = ReadProblem::None;
};

// The first `limit` bytes of a regular file, read as readRegularFileInPieces reads.
RegularFileRead readRegularFile(const QByteArray& path, qint64 limit);

// What a path names, links followed, for the one case that needs it: a precompressed sibling
// counts only as a regular file.
enum class PathKind { Missing, Regular, Folder, Other };
PathKind pathKind(const QByteArray& path);

// Why bytes could not be appended to a file; `error` is the system's error number of a failure.
enum class AppendProblem { None, NotRegular, Failed };
struct AppendResult
{
    AppendProblem problem = AppendProblem::None;
    int error = 0;
};

// Appends `bytes` to the regular file that already is at `path`. It is never created, and
// anything else there (a folder, a device, a FIFO without a reader) is NotRegular before a byte
// is written: opening never waits.
AppendResult appendToExistingFile(const QByteArray& path, QByteArrayView bytes);

// Replaces the content of the file at `path` whole or not at all: written to a new file beside it
// (with the old one's permissions), synced and renamed over it, so that a crash or a full disk
// never leaves half a file; on any failure the old file stays as it was and the new one is
// removed. A file the user has made read-only is kept as it is. False when nothing changed.
bool replaceFileContent(const QByteArray& path, QByteArrayView content);

// At most `limit` bytes from the start of the regular file at `path`: empty when nothing is
// there, nullopt when something is there that is not a regular file or cannot be read. A FIFO
// or a device is passed by before it is opened where it can be seen, and caught on the
// descriptor when it is swapped in meanwhile: opening never waits.
std::optional<QByteArray> smallRegularFile(const QByteArray& path, qint64 limit);

// Whether a path is itself a symbolic link, and the place it leads to with every link on the way
// resolved (empty when it leads nowhere).
struct LinkFacts
{
    bool isLink = false;
    QByteArray target;
};
LinkFacts linkFacts(const QByteArray& path);

// The current folder's own bytes; empty when it has none any more (it was removed).
QByteArray currentFolderBytes();

struct FolderIdentityHash
{
    std::size_t operator()(const FolderIdentity& identity) const noexcept
    {
        return std::hash<quint64>()(identity.inode * 31 + identity.device) ^
               qHash(identity.canonicalPath);
    }
};

// Converts between a path text and the file system's bytes.
QByteArray nativePathBytes(const QString& path);
QString pathText(const QByteArray& path);
