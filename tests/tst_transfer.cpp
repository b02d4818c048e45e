// The transfer of a file as a server sends it: the compressed stream's exact length, checked
// against each library's own decoder on real files, files that are no regular file or change
// while they are read, and the millisecond texts of the load model. Links only the core.

#include "core/format/millisecond_duration.h"
#include "core/rows/request_time.h"
#include "core/transfer/connection_presets.h"
#include "core/transfer/content_encoding.h"
#include "core/transfer/precompressed_siblings.h"
#include "core/transfer/stream_compressor.h"
#include "core/transfer/transfer_size.h"
#include "core/transfer/transfer_sizes.h"
#include "core/walk/file_system.h"
#include "file_tree_support.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Registers the encoding enum with Qt's meta-type system, which QTest::addColumn needs before
// ContentEncoding can be a column type in the data-driven tests below.
Q_DECLARE_METATYPE(ContentEncoding)

namespace {

// Each preset as its tool defines it, the figure worked out the way the tool works it out.
struct PinnedPreset
{
    // Compared with the name that findConnectionPreset returns, and in table order with
    // connectionPresets(), so each entry must match the listed preset exactly.
    const char* name;
    // The product as the tool's own figures multiply out; for the first row, 500 * 1000 / 8 =
    // 62500 bytes per second, times 0.8 gives 50000, times 8 gives 400000 bit/s.
    double bitsPerSecond;
    // Also a product of the tool's figures; for the first row, 400 * 5 = 2000 ms.
    double roundTripMs;
    // Used as the row tag in presetsAreTheToolsOwnFigures_data, so each text must be unique and a
    // failing row names its figures.
    const char* source;
};

// The order here must be the order connectionPresets() lists, or presetsAreListedInTheirOrder
// fails.
const PinnedPreset PinnedPresets[] = {
    // Chrome DevTools' network presets give bytes per second, scaled down by their own factor
    // for the overhead of a real network, and a latency scaled up by another.
    {"Chrome 3G", 500 * 1000 / 8 * 0.8 * 8, 400 * 5,
     "DevTools 3G: download 500 kbit/s x 0.8, latency 400 ms x 5"},
    {"Chrome Slow 4G", 1.6 * 1000 * 1000 / 8 * 0.9 * 8, 150 * 3.75,
     "DevTools Slow 4G: download 1.6 Mbit/s x 0.9, latency 150 ms x 3.75"},
    {"Chrome Fast 4G", 9 * 1000 * 1000 / 8 * 0.9 * 8, 60 * 2.75,
     "DevTools Fast 4G: download 9 Mbit/s x 0.9, latency 60 ms x 2.75"},
    // Lighthouse's throttling constants are in Kbps of 1024 bit/s, and its simulator turns them
    // into bit/s by another 1024.
    {"Lighthouse Mobil", 1.6 * 1024 * 1024, 150,
     "Lighthouse mobileSlow4G: throughputKbps 1.6 x 1024, rttMs 150"},
    {"Lighthouse Desktop", 10 * 1024 * 1024, 40,
     "Lighthouse desktopDense4G: throughputKbps 10 x 1024, rttMs 40"},
    // WebPageTest's connectivity profiles: bwIn in Kbps of 1000 bit/s, latency in ms.
    {"WPT 3G", 1600 * 1000, 300, "WebPageTest 3G: bwIn 1600, latency 300"},
    {"WPT 4G", 9000 * 1000, 170, "WebPageTest 4G: bwIn 9000, latency 170"},
    {"WPT LTE", 12000 * 1000, 70, "WebPageTest LTE: bwIn 12000, latency 70"},
    {"WPT Cable", 5000 * 1000, 28, "WebPageTest Cable: bwIn 5000, latency 28"},
    {"WPT FIOS", 20000 * 1000, 4, "WebPageTest FIOS: bwIn 20000, latency 4"},
};

// A fixed seed gives the same bytes on every run, so a failing row can be repeated; uniform bytes
// leave the compressors nothing to find, so their streams come out longer than the input.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Gives the decoded content or, on any malformed stream, a short error text instead, so the
// caller's comparison with the file content fails with that text shown.
QByteArray decoded(ContentEncoding encoding, const QByteArray& stream)
{
    QByteArray out;
    switch (encoding) {
    case ContentEncoding::Gzip: {
        z_stream z{};
        // Window bits 15 plus 16 make zlib expect a gzip wrapper rather than a zlib one, matching
        // what the gzip encoder writes.
        if (inflateInit2(&z, 15 + 16) != Z_OK)
            return "inflateInit2 failed";
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
        z.avail_in = uInt(stream.size());
        char piece[65536];
        int result = Z_OK;
        // The loop runs while inflate reports Z_OK and stops at Z_STREAM_END, at a data error, or
        // at Z_BUF_ERROR when the input runs out before the member ends.
        while (result == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(piece);
            z.avail_out = sizeof piece;
            result = inflate(&z, Z_NO_FLUSH);
            // What each round wrote is appended, including the last round, whose output would
            // otherwise be lost.
            out.append(piece, qsizetype(sizeof piece - z.avail_out));
        }
        // The stream must end exactly where its gzip member ends.
        if (result != Z_STREAM_END || z.avail_in != 0)
            out = "not one whole gzip member";
        inflateEnd(&z);
        break;
    }
    case ContentEncoding::Brotli: {
        BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        std::size_t availableIn = std::size_t(stream.size());
        const auto* nextIn = reinterpret_cast<const uint8_t*>(stream.constData());
        BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
        // A stream cut short ends the loop with NEEDS_MORE_INPUT, which the check below then
        // rejects as not a success.
        while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            uint8_t piece[65536];
            std::size_t availableOut = sizeof piece;
            uint8_t* nextOut = piece;
            result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut,
                                                   &nextOut, nullptr);
            out.append(reinterpret_cast<const char*>(piece),
                       qsizetype(sizeof piece - availableOut));
        }
        // Bytes left unread after a finished stream mean trailing data, which also counts as a
        // failure.
        if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0)
            out = "not one whole brotli stream";
        BrotliDecoderDestroyInstance(state);
        break;
    }
    case ContentEncoding::Zstd: {
        // One frame, exactly as long as the stream, that names its content size.
        const unsigned long long size = ZSTD_getFrameContentSize(stream.constData(), stream.size());
        // The compressed size of the first frame must equal the whole stream, so a second frame or
        // trailing bytes fail, and the frame must declare its content size so the output can be
        // sized before decoding.
        if (ZSTD_findFrameCompressedSize(stream.constData(), stream.size()) !=
                std::size_t(stream.size()) ||
            size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR)
            return "not one zstd frame with its size";
        // The buffer is sized to exactly the declared length, so ZSTD_decompress must return that
        // length for the frame to count as whole.
        out.resize(qsizetype(size));
        if (ZSTD_decompress(out.data(), out.size(), stream.constData(), stream.size()) != size)
            out = "zstd frame broken";
        break;
    }
    default:
        // With no encoding, the bytes sent are the file itself.
        out = stream;
    }
    return out;
}

// The stream the library makes of `content`, fed in pieces of `piece` bytes.
QByteArray compressedStream(const Compression& compression, const QByteArray& content,
                            qsizetype piece)
{
    QByteArray stream;
    // Every piece the compressor emits is appended in order, so the result is the full stream.
    const StreamCompressor::Sink keep = [&stream](QByteArrayView bytes) { stream.append(bytes); };
    const std::unique_ptr<StreamCompressor> compressor =
        StreamCompressor::create(compression, content.size());
    // An empty result stands for any failure; callers check for it, and every real stream here is
    // at least a few bytes long.
    if (!compressor)
        return {};
    // Empty content skips the loop and only calls finish; a piece larger than the content, as
    // content.size() + 1, feeds everything in one add.
    for (qsizetype at = 0; at < content.size(); at += piece) {
        if (!compressor->add(
                QByteArrayView(content).sliced(at, std::min(piece, content.size() - at)), keep))
            return {};
    }
    // The stream counts only when finish succeeds, since finish writes the stream's closing bytes.
    return compressor->finish(keep) ? stream : QByteArray();
}

// The length of what each library's one-shot call writes of `content`: what a server that
// compresses a whole file in one call sends.
qint64 oneShotLength(const Compression& compression, const QByteArray& content)
{
    switch (compression.encoding) {
    case ContentEncoding::Gzip: {
        z_stream z{};
        // Same parameters as the one-shot comparison in encodedSizes: the given level, gzip
        // wrapper, memory level 8 and the default strategy.
        if (deflateInit2(&z, compression.level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return -1;
        // The 32 spare bytes past deflateBound let the single Z_FINISH call complete; if the
        // buffer were short, deflate would return Z_OK instead of Z_STREAM_END and the function
        // would give -1.
        QByteArray out(qsizetype(deflateBound(&z, uLong(content.size())) + 32), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
        z.avail_in = uInt(content.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int result = deflate(&z, Z_FINISH);
        const qint64 made = qint64(z.total_out);
        deflateEnd(&z);
        return result == Z_STREAM_END ? made : -1;
    }
    case ContentEncoding::Brotli: {
        // made goes in as the buffer capacity and comes back as the number of bytes written.
        std::size_t made = BrotliEncoderMaxCompressedSize(std::size_t(content.size()));
        QByteArray out(qsizetype(made), '\0');
        if (BrotliEncoderCompress(compression.level, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                                  std::size_t(content.size()),
                                  reinterpret_cast<const uint8_t*>(content.constData()), &made,
                                  reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE)
            return -1;
        return qint64(made);
    }
    case ContentEncoding::Zstd: {
        QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(content.size()))), '\0');
        const std::size_t made =
            ZSTD_compress(out.data(), std::size_t(out.size()), content.constData(),
                          std::size_t(content.size()), compression.level);
        // An error code is turned into -1, which never equals a measured size, so the comparing
        // test fails.
        return ZSTD_isError(made) ? -1 : qint64(made);
    }
    default:
        // Without compression the transfer is the file's own length.
        return content.size();
    }
}

} // namespace

// Each slot runs on its own; the _data slots build the rows the slot of the same name reads with
// QFETCH.
class TransferTest : public QObject
{
    Q_OBJECT

private slots:
    void encodedSizes_data();
    void encodedSizes();
    void sizesAsOneShot_data();
    void sizesAsOneShot();
    void filesThatAreNotAsWalked_data();
    void filesThatAreNotAsWalked();
    void specialAndChangingFiles_data();
    void specialAndChangingFiles();
    void manyFilesOnAllCores();
    void sparseFileBeyondFourGiB();
    void millisecondTexts_data();
    void millisecondTexts();
    void compressibleNames_data();
    void compressibleNames();
    void presetsAreTheToolsOwnFigures_data();
    void presetsAreTheToolsOwnFigures();
    void presetsAreListedInTheirOrder();
    void precompressedSiblings_data();
    void precompressedSiblings();
};

void TransferTest::encodedSizes_data()
{
    QTest::addColumn<ContentEncoding>("encoding");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("content");

    // Fixed seeds make every row repeatable; the same page is used for both the default and the
    // lowest level, so the two can be compared.
    const QByteArray page = variedText(300000, 1);
    // Longer than several of the reader's pieces, so that the stream goes on across them.
    const QByteArray script = variedText(600000, 2);
    const QByteArray noise = randomBytes(70000, 3);
    // Each of the three encodings gets six rows, eighteen rows in all.
    for (const ContentEncoding encoding :
         {ContentEncoding::Gzip, ContentEncoding::Brotli, ContentEncoding::Zstd}) {
        const char* name = encodingName(encoding);
        const int strongest = defaultLevel(encoding);
        // Even empty content must give a non-empty stream, as encodedSizes verifies, since a valid
        // stream still has its header and end.
        QTest::addRow("%s empty", name) << encoding << strongest << QByteArray();
        QTest::addRow("%s one byte", name) << encoding << strongest << QByteArray("x");
        QTest::addRow("%s page", name) << encoding << strongest << page;
        QTest::addRow("%s long script", name) << encoding << strongest << script;
        // Random bytes make the stream longer than the input, so the size reported may exceed the
        // file's.
        QTest::addRow("%s noise grows", name) << encoding << strongest << noise;
        QTest::addRow("%s fastest level", name) << encoding << lowestLevel(encoding) << page;
    }
}

// Measures the file through compressedFileSize, then rebuilds the stream in memory to check that
// the reported size is the stream's length and that the library decodes it back to the file.
void TransferTest::encodedSizes()
{
    QFETCH(ContentEncoding, encoding);
    QFETCH(int, level);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("datei.js"));
    writeBytes(path, content);
    const Compression compression{encoding, level};

    std::atomic<qint64> read{0};
    const TransferSize size = compressedFileSize(bytes(path), content.size(), compression, read);
    QCOMPARE(size.problem, TransferProblem::None);
    // Every byte of the file is read exactly once, neither skipped nor read twice.
    QCOMPARE(read.load(), content.size());

    // However the input is cut, it is the same stream; its length is the size, and the
    // library's own decoder gives the file back from it.
    const QByteArray whole = compressedStream(compression, content, content.size() + 1);
    QVERIFY(!whole.isEmpty());
    // Pieces of 4093 bytes cut the input elsewhere than one whole add; the 300000-byte page, for
    // example, becomes 73 full pieces and a last one of 1211 bytes, yet the stream must not differ
    // by a byte.
    QCOMPARE(compressedStream(compression, content, 4093), whole);
    QCOMPARE(size.bytes, whole.size());
    QCOMPARE(decoded(encoding, whole), content);
    if (encoding == ContentEncoding::Gzip) {
        // A bare gzip header: no file name and no other flag.
        QCOMPARE(quint8(whole[0]), quint8(0x1f));
        QCOMPARE(quint8(whole[3]), quint8(0));
        // zlib's own one-shot gzip stream is byte for byte the same.
        z_stream z{};
        QCOMPARE(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        QByteArray oneShot(qsizetype(deflateBound(&z, uLong(content.size())) + 32), '\0');
        // content.data() can be handed to zlib because QFETCH gives this slot its own copy of the
        // row's bytes.
        z.next_in = reinterpret_cast<Bytef*>(content.data());
        z.avail_in = uInt(content.size());
        z.next_out = reinterpret_cast<Bytef*>(oneShot.data());
        z.avail_out = uInt(oneShot.size());
        QCOMPARE(deflate(&z, Z_FINISH), Z_STREAM_END);
        oneShot.truncate(qsizetype(z.total_out));
        deflateEnd(&z);
        QCOMPARE(whole, oneShot);
    } else if (encoding == ContentEncoding::Zstd) {
        QByteArray oneShot(qsizetype(ZSTD_compressBound(std::size_t(content.size()))), '\0');
        const std::size_t made =
            ZSTD_compress(oneShot.data(), std::size_t(oneShot.size()), content.constData(),
                          std::size_t(content.size()), level);
        QVERIFY(!ZSTD_isError(made));
        // Only the length is compared with zstd's one-shot call, not the bytes.
        QCOMPARE(size.bytes, qint64(made));
    }
}

void TransferTest::sizesAsOneShot_data()
{
    QTest::addColumn<ContentEncoding>("encoding");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("content");

    const QByteArray small = variedText(1800, 21);
    // Four of the reader's pieces: a stream that the library is fed in parts.
    const QByteArray text = variedText(1024 * 1024, 22);
    const QByteArray noise = randomBytes(300000, 23);
    // Three gzip levels and four each for brotli and zstd, times three contents, make 33 rows.
    const std::vector<std::pair<ContentEncoding, std::vector<int>>> levels = {
        {ContentEncoding::Gzip, {1, 6, 9}},
        {ContentEncoding::Brotli, {2, 5, 10, 11}},
        {ContentEncoding::Zstd, {1, 3, 19, 22}},
    };
    for (const auto& [encoding, chosen] : levels) {
        for (const int level : chosen) {
            const char* name = encodingName(encoding);
            QTest::addRow("%s:%d small", name, level) << encoding << level << small;
            QTest::addRow("%s:%d 1 MiB text", name, level) << encoding << level << text;
            QTest::addRow("%s:%d noise", name, level) << encoding << level << noise;
        }
    }
}

// The size measured from the file, read in pieces, must equal the length of the library's one-shot
// call over the whole buffer at the same level.
void TransferTest::sizesAsOneShot()
{
    QFETCH(ContentEncoding, encoding);
    QFETCH(int, level);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seite.html"));
    writeBytes(path, content);
    const Compression compression{encoding, level};
    std::atomic<qint64> read{0};
    const TransferSize size = compressedFileSize(bytes(path), content.size(), compression, read);
    QCOMPARE(size.problem, TransferProblem::None);
    QCOMPARE(size.bytes, oneShotLength(compression, content));
}

void TransferTest::filesThatAreNotAsWalked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("problem");
    QTest::newRow("FIFO named like a script, never waited on")
        << "fifo" << int(TransferProblem::NotRegular);
    QTest::newRow("grown since the walk") << "grown" << int(TransferProblem::Changed);
    QTest::newRow("shrunk since the walk") << "shrunk" << int(TransferProblem::Changed);
    QTest::newRow("gone since the walk") << "gone" << int(TransferProblem::Unreadable);
    QTest::newRow("a folder named like a script") << "folder" << int(TransferProblem::NotRegular);
}

void TransferTest::filesThatAreNotAsWalked()
{
    QFETCH(QString, kind);
    QFETCH(int, problem);
    QTemporaryDir dir;
    const QByteArray path = bytes(dir.filePath(QStringLiteral("x.js")));
    const QByteArray content = variedText(100000, 4);
    // walked stands for the length the directory walk recorded; each kind below makes the disk
    // disagree with it.
    qint64 walked = content.size();
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        // A walk lists a FIFO with 0 bytes, so the reader's one-byte allowance lets it take at
        // most one byte from the pipe.
        walked = 0;
    } else if (kind == QLatin1String("folder")) {
        // The directory keeps walked at the content length, so only its type tells it apart.
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
    } else if (kind != QLatin1String("gone")) {
        writeBytes(QFile::decodeName(path), content);
        // For grown, the walk is told 99000 bytes while 100000 are on disk; for shrunk it is told
        // 101000; for gone nothing is created at all.
        walked += kind == QLatin1String("grown") ? -1000 : 1000;
    }
    // The same file is run through every encoding, so each encoder path must detect the mismatch
    // the same way.
    for (const ContentEncoding encoding :
         {ContentEncoding::Gzip, ContentEncoding::Brotli, ContentEncoding::Zstd}) {
        std::atomic<qint64> read{0};
        const TransferSize size =
            compressedFileSize(path, walked, {encoding, lowestLevel(encoding)}, read);
        QCOMPARE(int(size.problem), problem);
        // Never more than one byte past what the walk found.
        QVERIFY(read.load() <= walked + 1);
    }
}

// Each row gives the problem the low-level piece reader must report and the problem
// compressedFileSize must report for the same file.
void TransferTest::specialAndChangingFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("readProblem");
    QTest::addColumn<int>("transferProblem");
    QTest::newRow("a regular file left alone")
        << "plain" << int(ReadProblem::None) << int(TransferProblem::None);
    QTest::newRow("FIFO, never waited on")
        << "fifo" << int(ReadProblem::NotRegular) << int(TransferProblem::NotRegular);
    QTest::newRow("socket") << "socket" << int(ReadProblem::NotRegular)
                            << int(TransferProblem::NotRegular);
    QTest::newRow("link to a FIFO")
        << "link to fifo" << int(ReadProblem::NotRegular) << int(TransferProblem::NotRegular);
    QTest::newRow("rewritten in place at the same size while read")
        << "rewritten" << int(ReadProblem::Changed) << int(TransferProblem::Changed);
    QTest::newRow("replaced by another file of the same size while read")
        << "replaced" << int(ReadProblem::Changed) << int(TransferProblem::Changed);
    QTest::newRow("missing") << "missing" << int(ReadProblem::Missing)
                             << int(TransferProblem::Unreadable);
}

void TransferTest::specialAndChangingFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, readProblem);
    QFETCH(int, transferProblem);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("x.css"));
    const QByteArray path = bytes(name);
    // More than one of the readers' pieces, so that the reading goes on after the change.
    const QByteArray content = variedText(700000, 31);
    QByteArray other = content;
    std::reverse(other.begin(), other.end());
    int socketFd = -1;
    // Only the special kinds are made here; regular files are written by prepare, so they can be
    // rewritten before the second pass.
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        const QByteArray fifo = bytes(dir.filePath(QStringLiteral("rohr")));
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
        QCOMPARE(::symlink(fifo.constData(), path.constData()), 0);
    } else if (kind == QLatin1String("socket")) {
        // Binding the socket at the file's path makes a socket node appear there; the length check
        // keeps the copy inside sun_path with its closing zero byte.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(socketFd, 1), 0);
    }
    // The file's times are set back first, so that a rewrite shows in them even on a file
    // system whose clock ticks coarsely.
    const auto prepare = [&] {
        // These kinds have no regular file to write or to restore, and the missing kind must stay
        // absent.
        if (kind == QLatin1String("fifo") || kind == QLatin1String("socket") ||
            kind.startsWith(QLatin1String("link")) || kind == QLatin1String("missing"))
            return;
        writeBytes(name, content);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000),
                                 QFileDevice::FileModificationTime));
    };
    bool changed = false;
    const auto change = [&] {
        // The change happens only once, on the first piece taken, so the reading goes on with the
        // altered file behind it.
        if (changed)
            return;
        changed = true;
        if (kind == QLatin1String("rewritten")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Writing the reversed content in place keeps the same file and size, so only the
            // content and the times can reveal the change.
            QCOMPARE(file.write(other), other.size());
        } else if (kind == QLatin1String("replaced")) {
            const QString beside = dir.filePath(QStringLiteral("neu.css"));
            writeBytes(beside, other);
            // Renaming a new file over the path swaps in another file of the same size while the
            // reader still holds the old one open.
            QCOMPARE(::rename(bytes(beside).constData(), path.constData()), 0);
        }
    };

    prepare();
    PieceReading reading;
    // Allowing one byte past the content length lets the reader see that a file grew.
    reading.limit = content.size() + 1;
    qint64 taken = 0;
    reading.take = [&](QByteArrayView piece) {
        taken += piece.size();
        change();
        return true;
    };
    const PieceReadResult pieces = readRegularFileInPieces(path, reading);
    QCOMPARE(int(pieces.problem), readProblem);
    if (readProblem != int(ReadProblem::None) && readProblem != int(ReadProblem::Changed))
        QCOMPARE(taken, 0);

    // The file and its old time are written again and the one-time change is re-armed, so
    // compressedFileSize sees the same situation as the piece reader.
    prepare();
    changed = false;
    std::atomic<qint64> read{0};
    // A walk lists a FIFO or a socket with 0 bytes.
    const bool regular = kind == QLatin1String("plain") || kind == QLatin1String("rewritten") ||
                         kind == QLatin1String("replaced");
    // change is passed as the per-piece callback, so the same rewrite or replacement happens in
    // the middle of compressing.
    const TransferSize size = compressedFileSize(path, regular ? content.size() : 0,
                                                 {ContentEncoding::Brotli, 5}, read, change);
    QCOMPARE(int(size.problem), transferProblem);
    if (transferProblem == int(TransferProblem::None))
        QCOMPARE(size.bytes, oneShotLength({ContentEncoding::Brotli, 5}, content));
    if (socketFd >= 0)
        ::close(socketFd);
}

void TransferTest::manyFilesOnAllCores()
{
    // Every file is read once, however the threads share them, and each result lands on its
    // own job; a job that fails leaves the others whole.
    QTemporaryDir dir;
    std::vector<TransferJob> jobs;
    std::vector<QByteArray> contents;
    // Forty files from 1000 to 196000 bytes, each with its own seed, so sizes and streams differ
    // between jobs.
    for (int i = 0; i < 40; ++i) {
        const QByteArray content = variedText(1000 + 5000 * i, quint32(10 + i));
        const QString path = dir.filePath(QStringLiteral("f%1.css").arg(i));
        writeBytes(path, content);
        jobs.push_back({bytes(path), content.size(), {}});
        contents.push_back(content);
    }
    // A path that was never written, with a walked length of 10, must fail on its own without
    // touching the other jobs.
    jobs.push_back({bytes(dir.filePath(QStringLiteral("fehlt.css"))), 10, {}});
    const Compression compression{ContentEncoding::Zstd, 3};
    qint64 lastTotal = -1;
    measureTransferSizes(jobs, compression,
                         [&lastTotal](qint64, qint64 total) { lastTotal = total; });
    for (std::size_t i = 0; i < contents.size(); ++i) {
        QCOMPARE(jobs[i].result.problem, TransferProblem::None);
        // Each expected size is the length of the stream from one add of the whole content.
        QCOMPARE(jobs[i].result.bytes,
                 compressedStream(compression, contents[i], contents[i].size() + 1).size());
    }
    QCOMPARE(jobs.back().result.problem, TransferProblem::Unreadable);
    QVERIFY(lastTotal == -1 || lastTotal > 0);
}

void TransferTest::sparseFileBeyondFourGiB()
{
    // Four GiB and a little text after the hole: read in bounded memory, with the length past
    // 32 bits counted in full. zstd's fastest level keeps the test short.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gross.js"));
    // 4 GiB is 4294967296 bytes, so the length with the 5000-byte tail is 4294972296, past what 32
    // bits hold.
    const qint64 hole = qint64(4) << 30;
    const QByteArray tail = variedText(5000, 5);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Seeking past the end and writing leaves a hole that reads back as zeros without taking
        // disk space.
        QVERIFY(file.seek(hole));
        QCOMPARE(file.write(tail), tail.size());
    }
    const qint64 length = hole + tail.size();
    const Compression compression{ContentEncoding::Zstd, 1};
    struct rusage before
    {};
    ::getrusage(RUSAGE_SELF, &before);
    std::atomic<qint64> read{0};
    const TransferSize size = compressedFileSize(bytes(path), length, compression, read);
    struct rusage after
    {};
    ::getrusage(RUSAGE_SELF, &after);
    QCOMPARE(size.problem, TransferProblem::None);
    QCOMPARE(read.load(), length);
    // On Linux ru_maxrss counts kilobytes, so the peak resident memory may grow by less than 64
    // MiB while more than 4 GiB pass through.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
             qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));

    // The true size: the frame it stands for, decoded piece by piece, is the whole file.
    ZSTD_DStream* decoder = ZSTD_createDStream();
    qint64 streamLength = 0;
    qint64 decodedLength = 0;
    bool onlyZerosBeforeTail = true;
    QByteArray lastBytes;
    // A second compressor with the same settings is fed the same bytes directly, and its output is
    // decoded as it is made.
    const std::unique_ptr<StreamCompressor> compressor =
        StreamCompressor::create(compression, length);
    const StreamCompressor::Sink decode = [&](QByteArrayView piece) {
        streamLength += piece.size();
        ZSTD_inBuffer in{piece.data(), std::size_t(piece.size()), 0};
        // The 128 KiB output buffer and the zero buffer are static, kept off the stack and reused
        // across every call of the sink.
        static char out[1 << 17];
        while (in.pos < in.size) {
            ZSTD_outBuffer buffer{out, sizeof out, 0};
            ZSTD_decompressStream(decoder, &buffer, &in);
            static const char zero[sizeof out] = {};
            // Counts how many bytes of this output still lie in the hole; with decodedLength 100
            // below the hole and 300 bytes out, 100 are checked against zero.
            const qint64 inHole = std::clamp<qint64>(hole - decodedLength, 0, qint64(buffer.pos));
            onlyZerosBeforeTail =
                onlyZerosBeforeTail && std::memcmp(out, zero, std::size_t(inHole)) == 0;
            // The rest of that output, past the hole, is the tail; in the same example 200 bytes
            // are appended starting at out + 100.
            if (decodedLength + qint64(buffer.pos) > hole)
                lastBytes.append(
                    out + std::max<qint64>(0, hole - decodedLength),
                    qsizetype(decodedLength + qint64(buffer.pos) - std::max(hole, decodedLength)));
            decodedLength += qint64(buffer.pos);
        }
    };
    QByteArray zeros(1 << 20, '\0');
    // 4096 adds of 1 MiB of zeros stand for the hole, so memory stays bounded here as well.
    for (qint64 at = 0; at < hole; at += zeros.size())
        QVERIFY(compressor->add(zeros, decode));
    QVERIFY(compressor->add(tail, decode));
    QVERIFY(compressor->finish(decode));
    ZSTD_freeDStream(decoder);
    // The size reported from the file must equal the length of this stream, and the stream must
    // decode to the full length, zeros and then the tail.
    QCOMPARE(size.bytes, streamLength);
    QCOMPARE(decodedLength, length);
    QVERIFY(onlyZerosBeforeTail);
    QCOMPARE(lastBytes, tail);
}

void TransferTest::millisecondTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << 0.0 << "0:00:00,000";
    QTest::newRow("50 KB at WPT Cable, 28 ms round trip")
        << double(requestSeconds(50000, 28.0, 625000.0f)) << "0:00:00,108";
    QTest::newRow("100 KB at Chrome Slow 4G")
        << double(requestSeconds(100000, 562.5, 180000.0f)) << "0:00:01,118";
    // 1.0625 s is 1062.5 ms, and rounding half to even gives 1062.
    QTest::newRow("half a millisecond to even, down") << 1.0625 << "0:00:01,062";
    // 1187.5 ms rounds to the even 1188.
    QTest::newRow("half a millisecond to even, up") << 1.1875 << "0:00:01,188";
    // 3599999.51 ms rounds to 3600000 ms, carrying through seconds and minutes into one whole
    // hour.
    QTest::newRow("rounding carries into the hour") << 3599.99951 << "1:00:00,000";
    QTest::newRow("hours unpadded and unlimited") << 360000.25 << "100:00:00,250";
    QTest::newRow("not a number") << std::nan("") << "0:00:00,000";
    // 1e19 s is 1e22 ms; dividing by 3600 gives 2777777777777777 hours, and the remaining 2800 s
    // are 46 minutes 40 seconds.
    QTest::newRow("beyond 64 bits of milliseconds") << 1e19 << "2777777777777777:46:40,000";
}

void TransferTest::millisecondTexts()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    // The expected texts use hours:minutes:seconds with a comma before three millisecond digits.
    QCOMPARE(FormatDauerMillis(seconds), expected);
}

void TransferTest::compressibleNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("compressible");
    // Extensions match without regard to case, as B.HTM and d.Css show, and the name may carry a
    // path.
    for (const char* name :
         {"a.html",      "/x/B.HTM", "c.xhtml", "d.Css", "e.js",   "f.mjs",           "g.cjs",
          "h.json",      "i.js.map", "j.svg",   "k.xml", "l.txt",  "m.csv",           "n.md",
          "favicon.ico", "o.ttf",    "p.otf",   "q.eot", "r.wasm", "site.webmanifest"})
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char* name :
         {"a.png", "b.woff2", "c.js.br", "d.gz", "js", ".js", "/x.js/y", "e.jsx", "f.htmlx"})
        QTest::newRow(name) << QByteArray(name) << false;
}

void TransferTest::compressibleNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, compressible);
    QCOMPARE(isCompressibleName(name), compressible);
}

// One row per pinned preset, tagged with its source text.
void TransferTest::presetsAreTheToolsOwnFigures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("bitsPerSecond");
    QTest::addColumn<double>("roundTripMs");
    for (const PinnedPreset& pinned : PinnedPresets) {
        QTest::newRow(pinned.source)
            << QString::fromUtf8(pinned.name) << pinned.bitsPerSecond << pinned.roundTripMs;
    }
}

void TransferTest::presetsAreTheToolsOwnFigures()
{
    QFETCH(QString, name);
    QFETCH(double, bitsPerSecond);
    QFETCH(double, roundTripMs);
    // The lookup is given the name in upper case, so it must ignore case, yet the preset it
    // returns keeps its own spelling.
    const ConnectionPreset* preset = findConnectionPreset(name.toUpper());
    QVERIFY(preset);
    QCOMPARE(preset->name, name);
    // QCOMPARE on doubles compares within a relative tolerance, so products like 1.6 * 1024 * 1024
    // match without exact bit equality.
    QCOMPARE(preset->bitsPerSecond, bitsPerSecond);
    QCOMPARE(preset->roundTripMs, roundTripMs);
}

// Pins both the set and the order of presets, one against the other.
void TransferTest::presetsAreListedInTheirOrder()
{
    // A preset added without its figures pinned above fails here.
    QStringList listed;
    for (const ConnectionPreset& preset : connectionPresets())
        listed.append(preset.name);
    QStringList pinned;
    for (const PinnedPreset& preset : PinnedPresets)
        pinned.append(QString::fromUtf8(preset.name));
    QCOMPARE(listed, pinned);
}

void TransferTest::precompressedSiblings_data()
{
    QTest::addColumn<ContentEncoding>("encoding");
    // Rows as "folder/name", a trailing "/" for a folder and a leading "?" for a file not read.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("notSendable");
    // "original<packed" for each pair, by the rows' numbers.
    QTest::addColumn<QStringList>("pairs");

    // Rows are numbered 0 to 4; only row 1 is a brotli sibling of row 0 in the same folder, as row
    // 3 sits in folder 2 and row 4 has no original.
    const QStringList site{"1/a.css", "1/a.css.br", "1/a.css.gz", "2/a.css.br", "1/b.js.br"};
    QTest::newRow("Brotli: only the pair in one folder")
        << ContentEncoding::Brotli << site << QStringList{} << QStringList{"0<1"};
    // With gzip, row 2's .gz suffix is the one that pairs with row 0.
    QTest::newRow("gzip") << ContentEncoding::Gzip << site << QStringList{} << QStringList{"0<2"};
    QTest::newRow("no encoding, no pairs")
        << ContentEncoding::None << site << QStringList{} << QStringList{};
    // Marking row 1 as not sendable removes the only brotli pair.
    QTest::newRow("a FIFO of the packed name is nothing a server sends")
        << ContentEncoding::Brotli << site << QStringList{"1"} << QStringList{};
    QTest::newRow("an unread packed file is no size")
        << ContentEncoding::Brotli << QStringList{"1/a.css", "?1/a.css.br"} << QStringList{}
        << QStringList{};
    QTest::newRow("an unread original still takes its packed size")
        << ContentEncoding::Brotli << QStringList{"?1/a.css", "1/a.css.br"} << QStringList{}
        << QStringList{"0<1"};
    QTest::newRow("folders take no part")
        << ContentEncoding::Brotli << QStringList{"1/a.css/", "1/a.css.br", "1/x", "1/x.br/"}
        << QStringList{} << QStringList{};
    QTest::newRow("the suffix alone is no packed name")
        << ContentEncoding::Brotli << QStringList{"1/.br", "1/"} << QStringList{} << QStringList{};
}

// Turns the row texts into sibling rows, runs the pairing with a sendability callback, and
// compares the pairs found as "original<packed" texts.
void TransferTest::precompressedSiblings()
{
    QFETCH(ContentEncoding, encoding);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notSendable);
    QFETCH(QStringList, pairs);

    std::vector<QByteArray> names;
    std::vector<SiblingRow> siblings;
    for (const QString& row : rows) {
        QByteArray text = row.toUtf8();
        // A leading ? marks a file that was not read; it is stripped before the rest is parsed.
        const bool measured = !text.startsWith('?');
        if (!measured)
            text.remove(0, 1);
        const bool folder = text.endsWith('/');
        if (folder)
            text.chop(1);
        names.push_back(text.mid(text.indexOf('/') + 1));
        // The number before the first slash is the folder, the row is a file unless it ended in a
        // slash, and the read flag comes from the ? mark.
        siblings.push_back({text.left(text.indexOf('/')).toULongLong(), {}, !folder, measured});
    }
    // The names are set only once both vectors are complete, each from the entry at the same
    // index.
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i].name = names[i];
    QStringList found;
    for (const PrecompressedSibling& pair :
         ::precompressedSiblings(siblings, encoding, [&notSendable](std::size_t packed) {
             // The callback gets the packed row's index and refuses it when that index is listed
             // as not sendable.
             return !notSendable.contains(QString::number(packed));
         }))
        found.append(QStringLiteral("%1<%2").arg(pair.original).arg(pair.packed));
    // Sorting makes the comparison independent of the order in which pairs are returned.
    found.sort();
    QCOMPARE(found, pairs);
}

// Builds a main that runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TransferTest)
#include "tst_transfer.moc"
