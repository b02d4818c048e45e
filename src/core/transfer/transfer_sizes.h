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

// compressedFileSize for every job, each file read once, on all cores. Returns when all are
// done.
void measureTransferSizes(std::vector<TransferJob>& jobs, const Compression& compression,
                          const TransferProgress& progress);
