#include "core/transfer/stream_compressor.h"

#include "core/transfer/brotli_library.h"

#include <QByteArray>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Output is handed on in pieces of this size; large enough that the sink is rarely called.
constexpr std::size_t OutputPiece = 64 * 1024;

class GzipCompressor final : public StreamCompressor
{
public:
    bool start(int level)
    {
        // 15 + 16: the largest window, wrapped as gzip with a bare header (no name, no time).
        started_ =
            deflateInit2(&stream_, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return started_;
    }
    ~GzipCompressor() override
    {
        if (started_)
            deflateEnd(&stream_);
    }
    bool add(QByteArrayView input, const Sink& sink) override
    {
        return run(input, Z_NO_FLUSH, sink);
    }
    bool finish(const Sink& sink) override { return run({}, Z_FINISH, sink); }

private:
    bool run(QByteArrayView input, int flush, const Sink& sink)
    {
        // zlib counts a call's input in 32 bits; a larger piece is fed in parts.
        const char* next = input.data();
        qsizetype left = input.size();
        do {
            const uInt part = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
            stream_.avail_in = part;
            next += part;
            left -= part;
            const int mode = left == 0 ? flush : Z_NO_FLUSH;
            int result = Z_OK;
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
                stream_.avail_out = uInt(output_.size());
                result = deflate(&stream_, mode);
                if (result == Z_STREAM_ERROR)
                    return false;
                const std::size_t made = output_.size() - stream_.avail_out;
                if (made > 0)
                    sink(QByteArrayView(output_.data(), qsizetype(made)));
            } while (stream_.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
        } while (left > 0);
        return true;
    }

    z_stream stream_{};
    bool started_ = false;
    std::array<char, OutputPiece> output_{};
};

class BrotliCompressor final : public StreamCompressor
{
public:
    bool start(int level, qint64 sourceLength)
    {
        if (level == 10 && sourceLength <= WholeInputLimit) {
            // BrotliEncoderCompress() takes another way at quality 10 alone, one that needs the
            // whole input at once and that the stream interface does not offer; so that the size
            // is what that call writes, the file is held and compressed in one go.
            wholeInput_.emplace();
            wholeInput_->reserve(qsizetype(sourceLength));
            return true;
        }
        state_ = brotli().BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
        // The quality, and the length as BrotliEncoderCompress() tells it; everything else stays
        // the encoder's default. Without the length the encoder guesses it from the first piece
        // it is handed, and below quality 11 that guess shapes the stream.
        const auto sizeHint = quint32(std::min<qint64>(sourceLength, UINT32_MAX));
        return state_ != nullptr &&
               brotli().BrotliEncoderSetParameter(state_, BROTLI_PARAM_QUALITY, quint32(level)) ==
                   BROTLI_TRUE &&
               brotli().BrotliEncoderSetParameter(state_, BROTLI_PARAM_SIZE_HINT, sizeHint) ==
                   BROTLI_TRUE;
    }
    ~BrotliCompressor() override
    {
        if (state_ != nullptr)
            brotli().BrotliEncoderDestroyInstance(state_);
    }
    bool add(QByteArrayView input, const Sink& sink) override
    {
        if (wholeInput_) {
            wholeInput_->append(input);
            return true;
        }
        return run(input, BROTLI_OPERATION_PROCESS, sink);
    }
    bool finish(const Sink& sink) override
    {
        if (!wholeInput_)
            return run({}, BROTLI_OPERATION_FINISH, sink);
        std::size_t made =
            brotli().BrotliEncoderMaxCompressedSize(std::size_t(wholeInput_->size()));
        QByteArray output(qsizetype(std::max<std::size_t>(made, 2)), Qt::Uninitialized);
        made = std::size_t(output.size());
        if (brotli().BrotliEncoderCompress(
                10, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, std::size_t(wholeInput_->size()),
                reinterpret_cast<const uint8_t*>(wholeInput_->constData()), &made,
                reinterpret_cast<uint8_t*>(output.data())) != BROTLI_TRUE)
            return false;
        sink(QByteArrayView(output.constData(), qsizetype(made)));
        return true;
    }

private:
    // Larger files at quality 10 are compressed as a stream after all, in bounded memory; their
    // size may then differ from the one-shot call's by a fraction of a percent.
    static constexpr qint64 WholeInputLimit = 256 * 1024 * 1024;

    bool run(QByteArrayView input, BrotliEncoderOperation operation, const Sink& sink)
    {
        std::size_t availableIn = std::size_t(input.size());
        const auto* nextIn = reinterpret_cast<const uint8_t*>(input.data());
        while (true) {
            std::size_t availableOut = output_.size();
            auto* nextOut = reinterpret_cast<uint8_t*>(output_.data());
            if (brotli().BrotliEncoderCompressStream(state_, operation, &availableIn, &nextIn,
                                                     &availableOut, &nextOut,
                                                     nullptr) != BROTLI_TRUE)
                return false;
            const std::size_t made = output_.size() - availableOut;
            if (made > 0)
                sink(QByteArrayView(output_.data(), qsizetype(made)));
            const bool done = operation == BROTLI_OPERATION_FINISH
                                  ? brotli().BrotliEncoderIsFinished(state_) == BROTLI_TRUE
                                  : availableIn == 0;
            if (done && brotli().BrotliEncoderHasMoreOutput(state_) != BROTLI_TRUE)
                return true;
        }
    }

    BrotliEncoderState* state_ = nullptr;
    std::optional<QByteArray> wholeInput_;
    std::array<char, OutputPiece> output_{};
};

class ZstdCompressor final : public StreamCompressor
{
public:
    bool start(int level, qint64 sourceLength)
    {
        remaining_ = sourceLength;
        context_ = ZSTD_createCCtx();
        return context_ != nullptr &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, level)) &&
               !ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context_, quint64(sourceLength)));
    }
    ~ZstdCompressor() override { ZSTD_freeCCtx(context_); }
    bool add(QByteArrayView input, const Sink& sink) override
    {
        // The frame ends with the last byte, as ZSTD_compress() ends it: ended only afterwards,
        // a frame of whole blocks would get one more, empty block.
        remaining_ -= input.size();
        return run(input, remaining_ <= 0 && input.size() > 0 ? ZSTD_e_end : ZSTD_e_continue, sink);
    }
    bool finish(const Sink& sink) override { return ended_ || run({}, ZSTD_e_end, sink); }

private:
    bool run(QByteArrayView input, ZSTD_EndDirective directive, const Sink& sink)
    {
        ZSTD_inBuffer in{input.data(), std::size_t(input.size()), 0};
        while (true) {
            ZSTD_outBuffer out{output_.data(), output_.size(), 0};
            const std::size_t left = ZSTD_compressStream2(context_, &out, &in, directive);
            if (ZSTD_isError(left))
                return false;
            if (out.pos > 0)
                sink(QByteArrayView(output_.data(), qsizetype(out.pos)));
            const bool done = directive == ZSTD_e_end ? left == 0 : in.pos == in.size;
            if (done) {
                ended_ = directive == ZSTD_e_end;
                return true;
            }
        }
    }

    ZSTD_CCtx* context_ = nullptr;
    qint64 remaining_ = 0;
    bool ended_ = false;
    std::array<char, OutputPiece> output_{};
};

std::atomic<qint64> startedStreams{0};

std::unique_ptr<StreamCompressor> startStream(const Compression& compression, qint64 sourceLength)
{
    switch (compression.encoding) {
    case ContentEncoding::Gzip: {
        auto gzip = std::make_unique<GzipCompressor>();
        if (gzip->start(compression.level))
            return gzip;
        break;
    }
    case ContentEncoding::Brotli: {
        auto brotli = std::make_unique<BrotliCompressor>();
        if (brotli->start(compression.level, sourceLength))
            return brotli;
        break;
    }
    case ContentEncoding::Zstd: {
        auto zstd = std::make_unique<ZstdCompressor>();
        if (zstd->start(compression.level, sourceLength))
            return zstd;
        break;
    }
    default:
        break;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<StreamCompressor> StreamCompressor::create(const Compression& compression,
                                                           qint64 sourceLength)
{
    std::unique_ptr<StreamCompressor> compressor = startStream(compression, sourceLength);
    if (compressor)
        startedStreams.fetch_add(1, std::memory_order_relaxed);
    return compressor;
}

qint64 StreamCompressor::startedCount()
{
    return startedStreams.load(std::memory_order_relaxed);
}

QByteArray compressorVersion(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return QByteArray("zlib-") + zlibVersion();
    case ContentEncoding::Brotli: {
        // BrotliEncoderVersion() packs major, minor and patch as 0xMMMmmmppp.
        const quint32 version = brotli().BrotliEncoderVersion();
        return QByteArray("brotli-") + QByteArray::number(version >> 24) + '.' +
               QByteArray::number((version >> 12) & 0xFFF) + '.' +
               QByteArray::number(version & 0xFFF);
    }
    case ContentEncoding::Zstd:
        return QByteArray("zstd-") + ZSTD_versionString();
    default:
        return QByteArray("none");
    }
}
