#include "core/walk/file_system.h"

#include <algorithm>

// What the platforms' file-system layers share, built on their own calls.

RegularFileRead readRegularFile(const QByteArray& path, qint64 limit)
{
    RegularFileRead read;
    PieceReading reading;
    reading.limit = limit;
    reading.opened = [&read, limit](qint64 length) {
        read.bytes.reserve(qsizetype(std::min(length, limit)));
        return ReadProblem::None;
    };
    reading.take = [&read](QByteArrayView piece) {
        read.bytes.append(piece);
        return true;
    };
    const PieceReadResult result = readRegularFileInPieces(path, reading);
    read.cut = result.cut;
    read.problem = result.problem;
    // Bytes of a file that changed meanwhile are no file's content; nobody gets to use them.
    if (read.problem != ReadProblem::None)
        read.bytes.clear();
    return read;
}
