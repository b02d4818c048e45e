/*
 * Works out how many bytes a file's compressed stream would take, and the hash of its content, by
 * reading the file once in pieces through readRegularFileInPieces. The `opened` callback checks
 * the length against the walk's and starts the compressor, so the compressor exists before the
 * first piece reaches `take`. Each piece is counted, optionally hashed and compressed, and only
 * the output's length is kept. A problem found by a callback outranks the reading's own result.
 * contentHashOf reads the same way without compressing, so both report the same problems for the
 * same file.
 */
#include "core/transfer/transfer_size.h"

#include "core/transfer/stream_compressor.h"
#include "core/walk/file_system.h"

#include <QCryptographicHash>

namespace {

// Missing, Unreadable and Stopped have no transfer problem of their own, so all three fall through
// to Unreadable.
TransferProblem transferProblem(ReadProblem problem)
{
    switch (problem) {
    case ReadProblem::None:
        return TransferProblem::None;
    case ReadProblem::NotRegular:
        return TransferProblem::NotRegular;
    case ReadProblem::Changed:
        return TransferProblem::Changed;
    case ReadProblem::NoDescriptors:
        return TransferProblem::NoDescriptors;
    case ReadProblem::Missing:
    case ReadProblem::Unreadable:
    case ReadProblem::Stopped:
        break;
    }
    return TransferProblem::Unreadable;
}

// Fast on a large file, and far from any collision a site could meet by chance.
constexpr QCryptographicHash::Algorithm ContentHashAlgorithm = QCryptographicHash::Blake2b_256;

} // namespace

TransferSize compressedFileSize(const QByteArray& path, qint64 expectedLength,
                                const Compression& compression, std::atomic<qint64>& bytesRead,
                                const std::function<void()>& betweenPieces, QByteArray* contentHash)
{
    QCryptographicHash hash(ContentHashAlgorithm);
    std::unique_ptr<StreamCompressor> compressor;
    qint64 written = 0;
    // The compressed bytes are dropped as they come; their running total is the size returned.
    const StreamCompressor::Sink count = [&written](QByteArrayView piece) {
        written += piece.size();
    };
    qint64 total = 0;
    // Holds the cause a callback knew when it ended the reading; it is checked before the
    // reading's own problem.
    TransferProblem failure = TransferProblem::None;

    PieceReading reading;
    // One byte more than expected is asked for, so that a file grown since the walk shows.
    reading.limit = expectedLength + 1;
    reading.opened = [&](qint64 length) {
        if (length != expectedLength)
            return ReadProblem::Changed;
        // Started only once the length matches, so a file changed since the walk starts no stream.
        compressor = StreamCompressor::create(compression, expectedLength);
        if (!compressor) {
            failure = TransferProblem::Failed;
            return ReadProblem::Stopped;
        }
        return ReadProblem::None;
    };
    reading.take = [&](QByteArrayView piece) {
        total += piece.size();
        bytesRead.fetch_add(piece.size(), std::memory_order_relaxed);
        // With expectedLength 10 the limit is 11; a file now 11 bytes long reaches total 11 > 10
        // and is Changed.
        if (total > expectedLength) {
            failure = TransferProblem::Changed;
            return false;
        }
        if (contentHash)
            hash.addData(piece);
        if (!compressor->add(piece, count)) {
            failure = TransferProblem::Failed;
            return false;
        }
        if (betweenPieces)
            betweenPieces();
        return true;
    };
    const PieceReadResult read = readRegularFileInPieces(path, reading);
    if (failure != TransferProblem::None)
        return {0, failure};
    if (read.problem != ReadProblem::None)
        return {0, transferProblem(read.problem)};
    // The file was as long as its facts said when it was opened, but not when it was read.
    if (total != expectedLength)
        return {0, TransferProblem::Changed};
    // Flushes the library's remaining output into `written`; without it the size would fall short.
    if (!compressor->finish(count))
        return {0, TransferProblem::Failed};
    // Set only on success, so a caller never gets the hash of a failed reading.
    if (contentHash)
        *contentHash = hash.result();
    return {written, TransferProblem::None};
}

ContentHash contentHashOf(const QByteArray& path, qint64 expectedLength)
{
    QCryptographicHash hash(ContentHashAlgorithm);
    qint64 total = 0;
    bool grown = false;
    PieceReading reading;
    reading.limit = expectedLength + 1;
    reading.opened = [expectedLength](qint64 length) {
        return length == expectedLength ? ReadProblem::None : ReadProblem::Changed;
    };
    reading.take = [&](QByteArrayView piece) {
        total += piece.size();
        if (total > expectedLength) {
            grown = true;
            return false;
        }
        hash.addData(piece);
        return true;
    };
    const PieceReadResult read = readRegularFileInPieces(path, reading);
    // Checked first: it names why `take` ended the reading early.
    if (grown)
        return {{}, TransferProblem::Changed};
    if (read.problem != ReadProblem::None)
        return {{}, transferProblem(read.problem)};
    if (total != expectedLength)
        return {{}, TransferProblem::Changed};
    return {hash.result(), TransferProblem::None};
}
