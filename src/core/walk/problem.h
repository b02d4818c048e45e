#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Why something given, walked, compressed or referenced is missing from the figures or counts
// with less than it should. The walk, the compression and the page crawl say what happened;
// the German sentence is made only where a person reads it (problemText), and machines read
// the kind.
enum class ProblemKind {
    Missing,           // a path given, a page or a referenced file that does not exist
    InvalidName,       // a path given with characters the window refuses
    Unreadable,        // no permission, an input/output error
    NotRegularFile,    // a FIFO, socket or device where a file is read
    ChangedWhileRead,  // its size, modification time or inode differ after the reading
    NoDescriptors,     // the process had no file descriptor left for it
    CompressionFailed, // the library refused
    OutsideRoot,       // a reference that climbs out of the root with ".."
    TooLarge,          // read only up to the limit
    RootElsewhere,     // absolute references resolve only under a folder above the root
    ParseLimit,        // a page's styles too costly to apply in full
};
inline constexpr int ProblemKindCount = int(ProblemKind::ParseLimit) + 1;

// What was being done; the same kind reads differently when a file was compressed than when a
// page's references were read from it.
enum class ProblemStep {
    Taking,        // a path given, or a folder walked
    Compressing,   // a file read for its compressed size
    Precompressed, // a precompressed file beside its original
    Crawling,      // a page, or a reference a page's files make
    ReadingPage,   // a page, stylesheet or script read for its references
};

struct Problem
{
    ProblemKind kind = ProblemKind::Missing;
    ProblemStep step = ProblemStep::Taking;
    QByteArray path; // the file or folder; for RootElsewhere the reference
    // A reference's page and text as written, and the file it is in when that is not the page.
    QByteArray page = {};
    QByteArray reference = {};
    QByteArray referrer = {};
    // The root a reference climbs out of or that fails absolute references; the original beside
    // a precompressed file.
    QByteArray other = {};
    QByteArray suggestion = {}; // the folder under which absolute references resolve
    qint64 limit = 0;           // the bytes read of a file too large
    bool folder = false;        // a folder that could not be read, not a file
};

// "missing", "unreadable", "not-a-regular-file", …: the kind as JSON names it.
const char* problemKindName(ProblemKind kind);
