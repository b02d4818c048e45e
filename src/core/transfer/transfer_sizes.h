#pragma once

#include "core/transfer/transfer_size.h"

#include <QByteArray>

#include <functional>
#include <vector>

struct TransferJob
{
    QByteArray path;
    qint64 length = 0; // as the walk found it
    TransferSize result;
};

// Called now and then on the calling thread with the bytes read so far and the bytes to read.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// compressedFileSize for every job, on all cores. Returns when all are done. With a cache
// folder each file is read once more for its hash first, and only a content the cache does not
// know yet is compressed (and then kept there); without one each file is read once.
void measureTransferSizes(std::vector<TransferJob>& jobs, const Compression& compression,
                          const TransferProgress& progress, const QByteArray& cacheFolder = {});
