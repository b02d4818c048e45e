#pragma once

#include "core/transfer/content_encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <memory>

// One compressed stream as the library writes it, fed in pieces of any size: the result does
// not depend on how the input was cut, and it is byte for byte what the library's one-shot call
// (deflate in one go, BrotliEncoderCompress, ZSTD_compress) writes at that level.
class StreamCompressor
{
public:
    // Receives each piece of output as the library hands it out.
    using Sink = std::function<void(QByteArrayView)>;

    // A compressor for `sourceLength` bytes, told to each library up front as its one-shot call
    // tells it (zstd writes it into its frame; zstd and brotli choose their tables by it); nullptr
    // for ContentEncoding::None or when the library cannot start one.
    static std::unique_ptr<StreamCompressor> create(const Compression& compression,
                                                    qint64 sourceLength);

    // How many streams this process has started: what a test counts to see that a run
    // compresses nothing twice and nothing the cache already knows.
    static qint64 startedCount();

    virtual ~StreamCompressor() = default;
    // Each returns false when the library refuses the data; the stream is then unusable.
    virtual bool add(QByteArrayView input, const Sink& sink) = 0;
    virtual bool finish(const Sink& sink) = 0;
};

// The library and its version, "brotli-1.0.9": a newer one may make other streams of the same
// bytes, so a size kept from an older one is not taken for it.
QByteArray compressorVersion(ContentEncoding encoding);
