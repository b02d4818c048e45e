#include "core/transfer/transfer_size.h"

#include "core/transfer/stream_compressor.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 InputPiece = 256 * 1024;

class OpenFile
{
public:
    explicit OpenFile(int fd)
        : fd_(fd)
    {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens for reading without ever blocking. The compressing threads each hold a descriptor for a
// moment, so with a tight descriptor limit one of them may find none free: it waits a little for
// another thread to give its descriptor back rather than blame the file.
int openForReading(const QByteArray& path)
{
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE) ||
            std::chrono::steady_clock::now() >= giveUp)
            return fd;
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

TransferSize compressedFileSize(const QByteArray& path, qint64 expectedLength,
                                const Compression& compression, std::atomic<qint64>& bytesRead)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever; whatever is not a
    // regular file is then let go before a single byte is read.
    const OpenFile file(openForReading(path));
    if (file.fd() < 0) {
        const bool noDescriptors = errno == EMFILE || errno == ENFILE;
        return {0, noDescriptors ? TransferProblem::NoDescriptors : TransferProblem::Unreadable};
    }
    struct stat facts
    {};
    if (::fstat(file.fd(), &facts) != 0)
        return {0, TransferProblem::Unreadable};
    if (!S_ISREG(facts.st_mode))
        return {0, TransferProblem::NotRegular};
    if (facts.st_size != expectedLength)
        return {0, TransferProblem::Changed};
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<StreamCompressor> compressor =
        StreamCompressor::create(compression, expectedLength);
    if (!compressor)
        return {0, TransferProblem::Failed};
    qint64 written = 0;
    const StreamCompressor::Sink count = [&written](QByteArrayView piece) {
        written += piece.size();
    };

    std::vector<char> buffer(static_cast<std::size_t>(InputPiece));
    qint64 total = 0;
    // One byte more than expected is asked for, so that a file grown since the walk shows.
    while (total <= expectedLength) {
        const qint64 wanted = std::min(InputPiece, expectedLength + 1 - total);
        const ssize_t got = ::read(file.fd(), buffer.data(), std::size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {0, TransferProblem::Unreadable};
        if (got == 0)
            break;
        total += got;
        bytesRead.fetch_add(got, std::memory_order_relaxed);
        if (total > expectedLength)
            return {0, TransferProblem::Changed};
        if (!compressor->add(QByteArrayView(buffer.data(), qsizetype(got)), count))
            return {0, TransferProblem::Failed};
    }
    if (total != expectedLength)
        return {0, TransferProblem::Changed};
    if (!compressor->finish(count))
        return {0, TransferProblem::Failed};
    return {written, TransferProblem::None};
}
