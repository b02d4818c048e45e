// The cache of compressed sizes: a second run compresses nothing, a damaged entry is computed
// again, two runs at once leave good entries, and a link planted in the cache is not written
// through.

#include "file_tree_support.h"

#include "core/transfer/size_cache.h"
#include "core/transfer/stream_compressor.h"
#include "core/transfer/transfer_size.h"
#include "core/transfer/transfer_sizes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const Compression Brotli{ContentEncoding::Brotli, 5};
constexpr int FileCount = 6;

// Text files of different content in `root`.
QStringList makeTexts(const QString& root)
{
    QStringList paths;
    for (int i = 0; i < FileCount; ++i)
        paths << writeTextFile(QStringLiteral("%1/seite%2.html").arg(root).arg(i),
                               variedText(20000 + 5000 * i, quint32(i + 1)));
    return paths;
}

std::vector<TransferJob> jobsFor(const QStringList& paths)
{
    std::vector<TransferJob> jobs;
    for (const QString& path : paths)
        jobs.push_back({bytes(path), QFileInfo(path).size(), {}});
    return jobs;
}

struct Measured
{
    std::vector<qint64> sizes;
    qint64 compressed = 0; // streams started
};

Measured measure(const QStringList& paths, const QByteArray& cacheFolder)
{
    std::vector<TransferJob> jobs = jobsFor(paths);
    const qint64 before = StreamCompressor::startedCount();
    measureTransferSizes(jobs, Brotli, {}, cacheFolder);
    Measured result;
    result.compressed = StreamCompressor::startedCount() - before;
    for (const TransferJob& job : jobs) {
        result.sizes.push_back(job.result.problem == TransferProblem::None ? job.result.bytes : -1);
    }
    return result;
}

QByteArray entryFor(const QString& cacheFolder, const QString& path)
{
    const ContentHash hash = contentHashOf(bytes(path), QFileInfo(path).size());
    return SizeCache(bytes(cacheFolder)).entryPath(hash.digest, Brotli);
}

} // namespace

class SizeCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void secondRunCompressesNothing();
    void damagedEntryIsComputedAgain_data();
    void damagedEntryIsComputedAgain();
    void plantedLinkIsNotWrittenThrough();
    void compressionHashesWhatItCompressed();
    void twoRunsAtOnce();
};

void SizeCacheTest::secondRunCompressesNothing()
{
    QTemporaryDir dir;
    const QStringList paths = makeTexts(dir.path() + QStringLiteral("/site"));
    const QByteArray cache = bytes(dir.path() + QStringLiteral("/cache/ladeuhr"));
    const Measured plain = measure(paths, {});
    QCOMPARE(plain.compressed, FileCount);
    const Measured first = measure(paths, cache);
    QCOMPARE(first.compressed, FileCount);
    QCOMPARE(first.sizes, plain.sizes);
    const Measured second = measure(paths, cache);
    QCOMPARE(second.compressed, 0);
    QCOMPARE(second.sizes, plain.sizes);

    // A copy elsewhere with new times is the same content: still nothing to compress. Another
    // level is another entry.
    const QString copy = dir.path() + QStringLiteral("/checkout.html");
    QVERIFY(QFile::copy(paths.first(), copy));
    QCOMPARE(measure({copy}, cache).compressed, 0);
    std::vector<TransferJob> jobs = jobsFor({copy});
    const qint64 before = StreamCompressor::startedCount();
    measureTransferSizes(jobs, {ContentEncoding::Brotli, 6}, {}, cache);
    QCOMPARE(StreamCompressor::startedCount() - before, 1);
}

void SizeCacheTest::damagedEntryIsComputedAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty") << "empty";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("size changed") << "size";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("too long") << "long";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
}

void SizeCacheTest::damagedEntryIsComputedAgain()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QStringList paths = makeTexts(dir.path() + QStringLiteral("/site"));
    const QString cache = dir.path() + QStringLiteral("/cache");
    const Measured first = measure(paths, bytes(cache));
    const QByteArray entry = entryFor(cache, paths[2]);
    QFile file(QFile::decodeName(entry));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("ladeuhr-size 1 "));
    QVERIFY(QFile::remove(file.fileName()));
    if (damage == "cut") {
        text.chop(5);
    } else if (damage == "size") {
        // One digit more in the size, the check left as it was.
        const qsizetype lastSpace = text.lastIndexOf(' ');
        text.insert(lastSpace, '0');
    } else if (damage == "garbage") {
        text = QByteArray(text.size(), '\xff');
    } else if (damage == "long") {
        text += QByteArray(1000, ' ');
    } else {
        text.clear();
    }
    if (damage == "folder")
        QVERIFY(QDir().mkpath(file.fileName()));
    else if (damage == "fifo")
        QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    else
        writeBytes(file.fileName(), text);

    const Measured again = measure(paths, bytes(cache));
    QCOMPARE(again.compressed, 1);
    QCOMPARE(again.sizes, first.sizes);
    // The entry is made good again where a file can take its place.
    if (damage != "folder")
        QCOMPARE(measure(paths, bytes(cache)).compressed, 0);
}

void SizeCacheTest::plantedLinkIsNotWrittenThrough()
{
    QTemporaryDir dir;
    const QStringList paths = makeTexts(dir.path() + QStringLiteral("/site"));
    const QString cache = dir.path() + QStringLiteral("/cache");
    QVERIFY(QDir().mkpath(cache));
    const QString victim = writeTextFile(dir.path() + QStringLiteral("/fremd.txt"), "bleibt");
    const QByteArray entry = entryFor(cache, paths[0]);
    makeLink(victim, QFile::decodeName(entry));
    // Names the cache makes its new files under, planted as links too.
    for (const char* name : {"/.new-aaaaaa", "/.new-XXXXXX"})
        makeLink(victim, cache + QLatin1String(name));

    const Measured first = measure(paths, bytes(cache));
    QCOMPARE(first.compressed, FileCount);
    QCOMPARE(QFile(victim).size(), 6);
    QVERIFY(!QFileInfo(QFile::decodeName(entry)).isSymLink());
    QCOMPARE(measure(paths, bytes(cache)).compressed, 0);
}

void SizeCacheTest::compressionHashesWhatItCompressed()
{
    // The hash is taken in one reading and the size in another; the second reading's own hash
    // tells content that changed between them, whose size is then not kept under the first.
    QTemporaryDir dir;
    const QString path =
        writeTextFile(dir.path() + QStringLiteral("/a.html"), variedText(30000, 7));
    const ContentHash before = contentHashOf(bytes(path), 30000);
    QVERIFY(before.problem == TransferProblem::None);
    writeTextFile(path, variedText(30000, 8));
    QByteArray compressedHash;
    std::atomic<qint64> read{0};
    const TransferSize size =
        compressedFileSize(bytes(path), 30000, Brotli, read, {}, &compressedHash);
    QVERIFY(size.problem == TransferProblem::None);
    QVERIFY(compressedHash != before.digest);
    QCOMPARE(compressedHash, contentHashOf(bytes(path), 30000).digest);
}

void SizeCacheTest::twoRunsAtOnce()
{
    QTemporaryDir dir;
    const QString site = dir.path() + QStringLiteral("/site");
    const QStringList paths = makeTexts(site);
    const QString cache = dir.path() + QStringLiteral("/cache");
    const Measured plain = measure(paths, {});

    // The same suite, started twice as a worker that fills the cache, both at once.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 2; ++i) {
        auto worker = std::make_unique<QProcess>();
        worker->start(QCoreApplication::applicationFilePath(),
                      QStringList{QStringLiteral("--fill-cache"), cache} + paths);
        workers.push_back(std::move(worker));
    }
    for (const auto& worker : workers) {
        QVERIFY(worker->waitForFinished(120000));
        QCOMPARE(worker->exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker->exitCode(), 0);
        QCOMPARE(worker->readAllStandardOutput().trimmed().split(' ').size(), FileCount);
    }
    // Every entry is whole, and nothing half-written is left.
    const Measured after = measure(paths, bytes(cache));
    QCOMPARE(after.compressed, 0);
    QCOMPARE(after.sizes, plain.sizes);
    QCOMPARE(QDir(cache).entryList(QDir::Files | QDir::Hidden).size(), FileCount);
}

// Run with --fill-cache CACHE PATHS...: measures the paths with that cache and prints their
// sizes, for two of these at once.
int main(int argc, char* argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--fill-cache") == 0) {
        QCoreApplication application(argc, argv);
        QStringList paths;
        for (int i = 3; i < argc; ++i)
            paths << QFile::decodeName(argv[i]);
        const Measured measured = measure(paths, QByteArray(argv[2]));
        QByteArray line;
        for (qint64 size : measured.sizes)
            line += QByteArray::number(size) + ' ';
        std::fputs(line.constData(), stdout);
        return 0;
    }
    QCoreApplication application(argc, argv);
    SizeCacheTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_size_cache.moc"
