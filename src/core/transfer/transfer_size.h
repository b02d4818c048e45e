#pragma once

#include "core/transfer/content_encoding.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

// What went wrong while a file was read for its compressed size.
enum class TransferProblem {
    None,
    NotRegular, // a FIFO, a device or a socket under a compressible name: never read
    Unreadable,
    Changed,       // its length is not the one the walk found, or it was rewritten while read
    Failed,        // the library refused
    NoDescriptors, // the process had no file descriptor left for it, even after waiting
};

struct TransferSize
{
    qint64 bytes = 0; // the compressed stream's length; meaningful only without a problem
    TransferProblem problem = TransferProblem::None;
};

// Reads the file at `path` once, in pieces of bounded size, and returns the exact length of the
// stream the encoding makes of it. `expectedLength` is the length the walk found: a file that
// turns out longer or shorter is a problem, and it is never read past that length plus one, so
// a file that keeps growing ends the reading too; content rewritten while it is read, even at
// the same length, is Changed. `bytesRead` counts the bytes read so far, for a progress line.
// `betweenPieces`, when given, runs after each piece is compressed and before the next is read:
// the one place a test can change the file in mid-read without any timing.
// `contentHash`, when given, receives the hash of the bytes compressed, as contentHashOf makes it.
TransferSize compressedFileSize(const QByteArray& path, qint64 expectedLength,
                                const Compression& compression, std::atomic<qint64>& bytesRead,
                                const std::function<void()>& betweenPieces = {},
                                QByteArray* contentHash = nullptr);

struct ContentHash
{
    QByteArray digest; // BLAKE2b-256; meaningful only without a problem
    TransferProblem problem = TransferProblem::None;
};

// The hash of the file's bytes that the size cache keys by, read as compressedFileSize reads,
// with the same problems for the same files.
ContentHash contentHashOf(const QByteArray& path, qint64 expectedLength);
