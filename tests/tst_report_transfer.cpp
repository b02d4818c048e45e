// The report for today's connections: presets and round trips, the load model and its
// millisecond texts, transfer sizes after compression with precompressed files beside their
// originals, resource types, budgets in ms and bytes with their verdicts, and bad input.

#include "core/format/name_escape.h"
#include "file_tree_support.h"
#include "report/command_line.h"
#include "report/report.h"
#include "report_run_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hands the options and the one path "a" to reportArguments and parses the result, so each data
// row of commandLine only has to list its options.
CommandLine parsed(const QStringList& options)
{
    return parseCommandLine(reportArguments(options, {"a"}));
}

// Parses the run's standard output as a JSON object; if the output is not valid JSON the object is
// empty, so later lookups give default values and the comparisons fail instead of crashing.
QJsonObject jsonOf(const RunResult& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// Measures what zlib produces for content at the given level. This is the expected gzip transfer
// size the report should arrive at for a file of that content.
qint64 gzipLength(const QByteArray& content, int level)
{
    z_stream z{};
    // A window of 15 plus 16 selects zlib's gzip wrapper, so the length includes the gzip header
    // and trailer and not only the raw deflate stream.
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus a small margin sizes the buffer so that the single Z_FINISH call below can
    // write the whole stream at once.
    QByteArray out(qsizetype(deflateBound(&z, uLong(content.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // total_out counts every byte written, which after Z_FINISH is the length of the complete gzip
    // stream.
    const qint64 length = qint64(z.total_out);
    deflateEnd(&z);
    return length;
}

// The rows of a JSON report by their names below `root`.
QMap<QString, QJsonObject> rowsByName(const QJsonObject& document, const QByteArray& root)
{
    // Keyed by each row's path text; a second row with the same path would replace the first in
    // the map.
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue& value : document.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        rows.insert(row.value("path").toString(), row);
    }
    // The document names its rows below the folder given, and says which that is.
    if (unescapeName(document.value("settings").toObject().value("root").toString()) != root)
        return {};
    // QMap iterates in key order, so callers that walk this map see rows sorted by path regardless
    // of the report's own row order.
    return rows;
}

} // namespace

// Each private slot is a QtTest test function; a slot ending in _data fills the table that the
// slot of the same name without the suffix is run against, once per row.
class ReportTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void profileList();
    void model_data();
    void model();
    void precompressedSiblings_data();
    void precompressedSiblings();
    void types();
    void budgets_data();
    void budgets();
    void filesThatCannotBeCompressed();
    void siblingsCountOnlyAsRegularFiles_data();
    void siblingsCountOnlyAsRegularFiles();
    void latin1NameInPageMode();
};

void ReportTransferTest::commandLine_data()
{
    // The options are passed to parsed() exactly as listed, without a path of their own.
    QTest::addColumn<QStringList>("options");
    // The settings a run measures with, or the beginning of the German error.
    QTest::addColumn<QString>("expected");

    // The summary is compared with startsWith, so a row checks only as many leading fields as it
    // lists: rate, availability, round trip, text unit, encoding/level, then the two time budgets
    // and the two size budgets, with "-" for unset. A numbered profile keeps its round trip of 0
    // and whole-second texts ("s").
    QTest::newRow("twelve profiles unchanged")
        << QStringList{"--profile", "12"} << "1536000 90 rtt 0 s none/0 - - - -";
    QTest::newRow("preset, any case")
        << QStringList{"--profile", "chrome SLOW 4g"} << "1440000 100 rtt 562.5 ms none/0 - - - -";
    QTest::newRow("preset with its availability overridden")
        << QStringList{"--profile", "WPT Cable", "--availability", "80"}
        << "5000000 80 rtt 28 ms none/0 - - - -";
    QTest::newRow("every preset by name")
        << QStringList{"--profile", "Lighthouse Desktop"} << "10485760 100 rtt 40 ms";
    QTest::newRow("round trip on a profile, decimal comma")
        << QStringList{"--profile", "4", "--rtt", "12,5"} << "42350 90 rtt 12.5 ms";
    QTest::newRow("round trip replaces the preset's")
        << QStringList{"--profile", "WPT FIOS", "--rtt", "0"} << "20000000 100 rtt 0 ms";
    // Giving a rate switches the texts to milliseconds ("ms") even though the round trip stays 0;
    // 9M is read as 9,000,000 bit/s.
    QTest::newRow("a rate counts in milliseconds")
        << QStringList{"--rate", "9M"} << "9000000 90 rtt 0 ms";
    // A compression without a level takes gzip's level 9; the next row shows br taking 11.
    QTest::newRow("compressions and levels")
        << QStringList{"--compression", "gzip"} << "42350 90 rtt 0 s gzip/9";
    QTest::newRow("br default level")
        << QStringList{"--compression", "BR"} << "42350 90 rtt 0 s br/11";
    QTest::newRow("zstd with level")
        << QStringList{"--compression", "zstd:3"} << "42350 90 rtt 0 s zstd/3";
    QTest::newRow("none") << QStringList{"--compression", "none"} << "42350 90 rtt 0 s none/0";
    // Both decimal comma and unit suffixes are accepted: "1,5s" becomes 1500 ms and "450ms" stays
    // 450.
    QTest::newRow("budgets in every unit")
        << QStringList{"--budget", "1,5s", "--file-budget", "450ms"}
        << "42350 90 rtt 0 s none/0 1500 450";
    QTest::newRow("budgets with point and clock")
        << QStringList{"--budget", "1.25s", "--file-budget", "0:00:02,5"}
        << "42350 90 rtt 0 s none/0 1250 2500";
    // An h:mm:ss clock without fraction is still read: 1:02:03 is (3600 + 120 + 3) s, which is
    // 3,723,000 ms.
    QTest::newRow("budget in whole seconds as before")
        << QStringList{"--budget", "1:02:03"} << "42350 90 rtt 0 s none/0 3723000 -";
    // KB counts as 1024 bytes, like KiB: 170KB is 174,080 bytes and 1,5MiB is 1.5 × 1,048,576 =
    // 1,572,864.
    QTest::newRow("sizes in every unit")
        << QStringList{"--size-budget", "1,5MiB", "--file-size-budget", "170KB"}
        << "42350 90 rtt 0 s none/0 - - 1572864 174080";
    QTest::newRow("bare bytes and B, KiB, MB")
        << QStringList{"--size-budget", "900 B", "--file-size-budget", "2KiB"}
        << "42350 90 rtt 0 s none/0 - - 900 2048";
    QTest::newRow("size in bytes")
        << QStringList{"--size-budget", "150000"} << "42350 90 rtt 0 s none/0 - - 150000 -";

    // Error rows hold only the start of the German message, since the check is a prefix match on
    // "error " plus the message.
    QTest::newRow("unknown preset") << QStringList{"--profile", "Chrome 5G"}
                                    << "error Ein Profil namens \"Chrome 5G\" gibt es nicht";
    QTest::newRow("unknown compression")
        << QStringList{"--compression", "lzma"} << "error Die Kompression \"lzma\" gibt es nicht";
    QTest::newRow("level out of range") << QStringList{"--compression", "gzip:10"}
                                        << "error Die Stufe in \"gzip:10\" gibt es nicht";
    QTest::newRow("level garbled")
        << QStringList{"--compression", "br:x"} << "error Die Stufe in \"br:x\" gibt es nicht";
    QTest::newRow("none has no level")
        << QStringList{"--compression", "none:5"} << "error Die Kompression none hat keine Stufe";
    // br:1 is rejected even though 1 is a number, and the message names the accepted range 2 to
    // 11.
    QTest::newRow("brotli's piecewise levels left out")
        << QStringList{"--compression", "br:1"}
        << "error Die Stufe in \"br:1\" gibt es nicht; br kennt die Stufen 2 bis 11.";
    // A round trip just over 60000 ms is refused, as are the negative and non-numeric values in
    // the next rows.
    QTest::newRow("round trip too long")
        << QStringList{"--rtt", "60000.5"} << "error Die Umlaufzeit \"60000.5\"";
    QTest::newRow("round trip negative")
        << QStringList{"--rtt", "-1"} << "error Die Umlaufzeit \"-1\"";
    QTest::newRow("round trip garbled")
        << QStringList{"--rtt", "schnell"} << "error Die Umlaufzeit \"schnell\"";
    QTest::newRow("size with unknown unit")
        << QStringList{"--size-budget", "12XB"} << "error Die Größe \"12XB\" für --size-budget";
    QTest::newRow("negative size") << QStringList{"--file-size-budget", "-3KB"}
                                   << "error Die Größe \"-3KB\" für --file-size-budget";
    QTest::newRow("size beyond any number")
        << QStringList{"--size-budget", "1e999"} << "error Die Größe \"1e999\" für --size-budget";
    QTest::newRow("size too large")
        << QStringList{"--size-budget", "99999999999999999999"}
        << "error Die Größe \"99999999999999999999\" für --size-budget ist zu groß";
    // 0.0005 s is half a millisecond; budgets must come out as whole milliseconds, so it is
    // refused.
    QTest::newRow("budget with a fraction of a millisecond")
        << QStringList{"--budget", "0.0005s"} << "error Das Budget \"0.0005s\" für --budget";
    // A bare number is refused as a time budget, unlike a size budget where bare digits mean
    // bytes.
    QTest::newRow("budget without unit")
        << QStringList{"--file-budget", "450"} << "error Das Budget \"450\" für --file-budget";
    QTest::newRow("budget with minutes")
        << QStringList{"--budget", "5min"} << "error Das Budget \"5min\" für --budget";
}

void ReportTransferTest::commandLine()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const CommandLine result = parsed(options);
    QString summary;
    if (result.mode == CommandLine::Mode::Error) {
        summary = QStringLiteral("error ") + result.error;
    } else {
        const ReportSettings& r = result.report;
        // Unset budgets print as "-" so a row can tell an absent budget from a budget of 0.
        const auto optional = [](const std::optional<qint64>& value) {
            return value ? QString::number(*value) : QStringLiteral("-");
        };
        // The rate is printed with no decimals and the unit field shows whether texts use
        // milliseconds.
        summary = QStringLiteral("%1 %2 rtt %3 %4 %5/%6 %7 %8 %9 %10")
                      .arg(QString::number(r.rateBitsPerSecond, 'f', 0))
                      .arg(r.availability)
                      .arg(r.roundTripMs)
                      .arg(r.millisecondTexts ? "ms" : "s")
                      .arg(QString::fromLatin1(encodingName(r.compression.encoding)))
                      .arg(r.compression.level)
                      .arg(optional(r.budgetMs), optional(r.fileBudgetMs),
                           optional(r.sizeBudgetBytes), optional(r.fileSizeBudgetBytes));
        // rateFactor must be the rate in bytes per second kept as a float, e.g. 9,000,000 bit/s
        // gives 1,125,000.
        QCOMPARE(r.rateFactor, static_cast<float>(r.rateBitsPerSecond / 8));
    }
    // The summary itself is the failure message, so a mismatch shows what was actually parsed.
    QVERIFY2(summary.startsWith(expected), qPrintable(summary));
}

void ReportTransferTest::profileList()
{
    // The list of profiles is its own mode, chosen without any path.
    const CommandLine list = parseCommandLine({"ladeuhr", "--list-profiles"});
    QCOMPARE(list.mode, CommandLine::Mode::ListProfiles);
    const QStringList lines = profileListText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line, the 12 numbered profiles and the 10 named presets; SkipEmptyParts drops
    // blank lines so the indexes below are stable.
    QCOMPARE(lines.size(), 1 + 12 + 10);
    // simplified collapses the column padding, so only the words and their order are checked.
    QCOMPARE(lines[0].simplified(), QStringLiteral("Profil bit/s Umlaufzeit (ms)"));
    QCOMPARE(lines[4].simplified(), QStringLiteral("4 Modem 56 kBit 42350 0"));
    QCOMPARE(lines[12].simplified(), QStringLiteral("12 DSL 1.536 kBit 1536000 0"));
    // The list writes the preset's round trip with a decimal comma, while the parsed setting in
    // commandLine reads 562.5.
    QCOMPARE(lines[14].simplified(), QStringLiteral("Chrome Slow 4G 1440000 562,5"));
    QCOMPARE(lines[22].simplified(), QStringLiteral("WPT FIOS 20000000 4"));
}

void ReportTransferTest::model_data()
{
    QTest::addColumn<QStringList>("options");
    // One file of 50,000 bytes, one of 100,000 and an empty folder.
    QTest::addColumn<QStringList>("durations");
    QTest::addColumn<QString>("total");

    // Profile 4 is 42,350 bit/s at 90 %: 5293.75 × 0.9 = 4764.375 bytes/s. 50,000 bytes take 10.49
    // s and 100,000 take 20.99 s, shown as whole seconds 0:00:10 and 0:00:21. Their sum of 31.48 s
    // shows as 0:00:31; 150,000 bytes are 146.5 KB of 1024 bytes.
    QTest::newRow("profile 4 as the window shows it")
        << QStringList{} << QStringList{"0:00:10", "0:00:21", "0:00:00"} << "0:00:31 für 146,5 KB";
    // 9M at 90 % is 1,012,500 bytes/s: 50,000 bytes take 0.0494 s (0,049) and 100,000 take 0.0988
    // s (0,099); the total is 0,148.
    QTest::newRow("a rate today: milliseconds instead of 0:00:00")
        << QStringList{"--rate", "9M"} << QStringList{"0:00:00,049", "0:00:00,099", "0:00:00,000"}
        << "0:00:00,148 für 146,5 KB";
    // WPT Cable is 625,000 bytes/s at full availability plus 28 ms per file: 0.08 + 0.028 = 0.108
    // s and 0.16 + 0.028 = 0.188 s. The folder row costs nothing.
    QTest::newRow("WPT Cable: 28 ms for each file, none for the folder")
        << QStringList{"--profile", "wpt cable"}
        << QStringList{"0:00:00,108", "0:00:00,188", "0:00:00,000"} << "0:00:00,296 für 146,5 KB";
    QTest::newRow("Chrome 3G: the round trip outweighs the bytes")
        << QStringList{"--profile", "Chrome 3G"}
        << QStringList{"0:00:03,000", "0:00:04,000", "0:00:00,000"} << "0:00:07,000 für 146,5 KB";
    // An explicit --rtt, even 0, switches to millisecond texts: profile 12 gives 172,800 bytes/s,
    // so the files take 0,289 and 0,579.
    QTest::newRow("a profile with a round trip of 0 counts in milliseconds")
        << QStringList{"--profile", "12", "--rtt", "0"}
        << QStringList{"0:00:00,289", "0:00:00,579", "0:00:00,000"} << "0:00:00,868 für 146,5 KB";
    // At 50 % the byte rate halves to 312,500/s but the 28 ms stay: 0.16 + 0.028 = 0.188 and 0.32
    // + 0.028 = 0.348.
    QTest::newRow("availability stretches the transfer, not the round trip")
        << QStringList{"--profile", "WPT Cable", "--availability", "50"}
        << QStringList{"0:00:00,188", "0:00:00,348", "0:00:00,000"} << "0:00:00,536 für 146,5 KB";
}

void ReportTransferTest::model()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, durations);
    QFETCH(QString, total);
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    makeFile(dir.filePath("a.png"), 50000);
    makeFile(dir.filePath("b.png"), 100000);
    // The empty folder makes a third row, so each case also checks that a folder gets a zero
    // duration.
    QVERIFY(QDir(dir.path()).mkdir("leer"));
    const RunResult run = runWith(options + QStringList{"--format", "json"}, {root});
    // No budgets are given, so the run must end with the within-budget code.
    QCOMPARE(run.code, int(WithinBudget));
    const QJsonObject document = jsonOf(run);
    const QMap<QString, QJsonObject> rows = rowsByName(document, root);
    QStringList shown;
    double sum = 0.0;
    // Walking a fixed list of names keeps shown in the same order as the expected durations.
    for (const char* name : {"a.png", "b.png", "leer"}) {
        shown.append(rows.value(name).value("duration_text").toString());
        // Each row's time is single precision; its shortest text reads back as that float.
        sum += double(float(rows.value(name).value("seconds").toDouble()));
    }
    QCOMPARE(shown, durations);
    const QJsonObject totals = document.value("totals").toObject();
    QCOMPARE(totals.value("text").toString(), total);
    // One request after another: the total is the rows' sum, as the window sums.
    QCOMPARE(totals.value("seconds").toDouble(), sum);

    // The text report's total line says the same, in its own words for the unit.
    const RunResult text = runWith(options, {root});
    // The text report writes KiB where JSON's text writes KB, and counts all three rows, the
    // folder included, as Dateien.
    const QString line =
        "Gesamt: " + QString(total).replace(QStringLiteral(" KB"), QStringLiteral(" KiB")) +
        " in 3 Dateien\n";
    QVERIFY2(text.out.contains(line.toUtf8()), text.out.constData());
}

void ReportTransferTest::precompressedSiblings_data()
{
    // The expected lists follow QMap's sorted order of paths, the order precompressedSiblings
    // builds shown in.
    QTest::addColumn<QString>("compression");
    // name=transfer bytes/encoding for every row; "gzip" in a size is gzip's own length of app.js.
    QTest::addColumn<QStringList>("expected");
    // Without compression, precompressed files are ordinary rows sent at their own size.
    QTest::newRow("none: every file a row of its own")
        << "none"
        << QStringList{"app.js=60000/none",  "app.js.br=700/none",    "app.js.gz=800/none",
                       "bild.png=3000/none", "bild.png.br=2000/none", "nur.css.zst=500/none"};
    // With br, app.js.br and bild.png.br vanish as rows and their originals take the sibling's
    // size with encoding br. The .gz file and the .zst file without an original stay rows of their
    // own.
    QTest::newRow("br: app.js.br is what app.js is sent as")
        << "br"
        << QStringList{"app.js=700/br", "app.js.gz=800/none", "bild.png=2000/br",
                       "nur.css.zst=500/none"};
    QTest::newRow("gzip: app.js.gz likewise, app.js.br is a row")
        << "gzip"
        << QStringList{"app.js=800/gzip", "app.js.br=700/none", "bild.png=3000/none",
                       "bild.png.br=2000/none", "nur.css.zst=500/none"};
    // No app.js.zst exists, so app.js is compressed itself; "zstd" in its size stands for the
    // length the zstd library itself gives at level 1.
    QTest::newRow("zstd: without an original the .zst stays a row")
        << "zstd:1"
        << QStringList{"app.js=zstd/zstd",   "app.js.br=700/none",    "app.js.gz=800/none",
                       "bild.png=3000/none", "bild.png.br=2000/none", "nur.css.zst=500/none"};
}

void ReportTransferTest::precompressedSiblings()
{
    QFETCH(QString, compression);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    // Real text content, so that compressing app.js itself gives a length that can be recomputed
    // below.
    const QByteArray script = variedText(60000, 7);
    writeBytes(dir.filePath("app.js"), script);
    makeFile(dir.filePath("app.js.br"), 700);
    makeFile(dir.filePath("app.js.gz"), 800);
    makeFile(dir.filePath("bild.png"), 3000);
    makeFile(dir.filePath("bild.png.br"), 2000);
    makeFile(dir.filePath("nur.css.zst"), 500);
    const RunResult run = runWith({"--format", "json", "--compression", compression}, {root});
    QCOMPARE(run.code, int(WithinBudget));
    QStringList shown;
    const QMap<QString, QJsonObject> rows = rowsByName(jsonOf(run), root);
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        QString size = QString::number(row->value("transfer_bytes").toInteger());
        // The buffer is sized by ZSTD_compressBound, which is large enough for ZSTD_compress to
        // succeed in one call.
        QByteArray zstd(qsizetype(ZSTD_compressBound(std::size_t(script.size()))), '\0');
        // Only under a zstd compression is app.js's transfer compared with the library's own
        // level-1 output. When they match, the size is written as "zstd", so the expectation does
        // not hard-code a length that depends on the library.
        if (row.key() == QLatin1String("app.js") && compression.startsWith(QLatin1String("zstd")) &&
            row->value("transfer_bytes").toInteger() ==
                qint64(ZSTD_compress(zstd.data(), std::size_t(zstd.size()), script.constData(),
                                     std::size_t(script.size()), 1)))
            size = QStringLiteral("zstd");
        shown.append(row.key() + QLatin1Char('=') + size + QLatin1Char('/') +
                     row->value("encoding").toString());
    }
    // rowsByName returns an empty map when the document's root differs, so a wrong root also fails
    // here.
    QCOMPARE(shown, expected);

    // The original is measured by its own size in every other figure.
    QCOMPARE(rows.value("app.js").value("bytes").toInteger(), 60000);
}

void ReportTransferTest::types()
{
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    const QByteArray page = variedText(20000, 8);
    // Upper-case extensions (HTML, WOFF2) check that the type is found regardless of case.
    writeBytes(dir.filePath("index.HTML"), page);
    makeFile(dir.filePath("s/a.css"), 100);
    makeFile(dir.filePath("s/b.mjs"), 200);
    makeFile(dir.filePath("s/c.WOFF2"), 300);
    makeFile(dir.filePath("s/d.avif"), 400);
    makeFile(dir.filePath("s/e.mov"), 500);
    makeFile(dir.filePath("s/ohne"), 600);
    makeFile(dir.filePath("s/f.js.map"), 700);
    // gzip makes compressible types smaller than their bytes, which the type totals below rely on.
    const RunResult csv = runWith({"--format", "csv", "--compression", "gzip"}, {root});
    QCOMPARE(csv.code, int(WithinBudget));
    QStringList shown;
    // mid(1) skips the CSV header; the first field is the path and the last is the resource type.
    for (const QByteArray& line : csv.out.split('\n').mid(1)) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // The trailing newline leaves an empty last line, which this skips.
        if (fields.size() > 1)
            shown.append(QString::fromUtf8(fields.first() + '=' + fields.last()));
    }
    // The folder s gets its own type; a name without extension and a .js.map both fall to other.
    QCOMPARE(shown, (QStringList{"index.HTML=document", "s=folder", "s/a.css=stylesheet",
                                 "s/b.mjs=script", "s/c.WOFF2=font", "s/d.avif=image",
                                 "s/e.mov=media", "s/f.js.map=other", "s/ohne=other"}));

    const RunResult json = runWith({"--format", "json", "--compression", "gzip"}, {root});
    const QJsonObject totals = jsonOf(json).value("totals").toObject();
    const QJsonObject document = totals.value("types").toObject().value("document").toObject();
    QCOMPARE(document.value("rows").toInt(), 1);
    QCOMPARE(document.value("bytes").toInteger(), 20000);
    // The document type's transfer is exactly what zlib gives for the page at level 9, the gzip
    // default seen in commandLine.
    QCOMPARE(document.value("transfer_bytes").toInteger(), gzipLength(page, 9));
    const QJsonObject other = totals.value("types").toObject().value("other").toObject();
    // other holds s/ohne (600) and s/f.js.map (700), 1300 bytes together.
    QCOMPARE(other.value("rows").toInt(), 2);
    QCOMPARE(other.value("bytes").toInteger(), 1300);
    // The map is compressed, the file without a name is sent as it is.
    QVERIFY(other.value("transfer_bytes").toInteger() < 1300);
    // Above 600 because s/ohne alone is sent at its full 600 bytes and the map adds a non-zero
    // compressed size.
    QVERIFY(other.value("transfer_bytes").toInteger() > 600);
    // QJsonObject returns keys sorted, so this checks that exactly these eight types appear, with
    // no empty ones.
    QCOMPARE(totals.value("types").toObject().keys(),
             (QStringList{"document", "folder", "font", "image", "media", "other", "script",
                          "stylesheet"}));
    // The total transfer must be the sum of the per-type transfers, so no row is counted twice or
    // dropped.
    qint64 transfer = 0;
    for (const QJsonValue& type : totals.value("types").toObject())
        transfer += type.toObject().value("transfer_bytes").toInteger();
    QCOMPARE(totals.value("transfer_bytes").toInteger(), transfer);

    // The text table: "Übertragen" after "Größe", a line per type at the end.
    const RunResult text = runWith({"--compression", "gzip"}, {root});
    const QStringList lines =
        QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines[1].simplified().startsWith(QStringLiteral("Größe Übertragen Datum")),
             qPrintable(lines[1]));
    // Two heading lines, nine rows, one total line and one line for each of the eight types.
    QCOMPARE(lines.size(), 2 + 9 + 1 + 8);
    // Index 13 is the second per-type line; at profile 4 the 100 bytes of a.css round to 0:00:00
    // in whole seconds.
    QVERIFY(
        lines[2 + 9 + 2].startsWith(QStringLiteral("Stylesheet: 0:00:00 für 100 Bytes in 1 Datei, "
                                                   "übertragen ")));
}

void ReportTransferTest::budgets_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    // kind limit measured held offending-names, one per budget given.
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("messages");

    // At WPT Cable a.png takes 0,108 s and b.png 0,188 s; 0,296 s together; 146,5 KiB.
    const QStringList cable{"--profile", "WPT Cable"};
    // Limits equal to the measured values hold, so a budget is missed only when the measured value
    // exceeds its limit.
    QTest::newRow("time budgets held at the millisecond")
        << cable + QStringList{"--budget", "296ms", "--file-budget", "0:00:00,188"}
        << int(WithinBudget) << QStringList{"file-budget 188 188 1 -", "budget 296 296 1 -"}
        << QStringList{};
    // One millisecond less on each limit misses both budgets; the file budget names b.png, the
    // total budget names no file. %1 in a message stands for the temporary folder.
    QTest::newRow("a millisecond over")
        << cable + QStringList{"--budget", "0,295s", "--file-budget", "187ms"} << int(OverBudget)
        << QStringList{"file-budget 187 188 0 b.png", "budget 295 296 0 -"}
        << QStringList{"Über dem Budget je Datei (0:00:00,187): 0:00:00,188 für 97,7 KiB %1/b.png",
                       "Über dem Gesamtbudget (0:00:00,295): Gesamt: 0:00:00,296 für 146,5 KiB in "
                       "3 Dateien"};
    // At the window's profile b.png takes 20.989 s, both 31.484 s, shown as whole seconds.
    QTest::newRow("whole seconds compare exactly")
        << QStringList{"--budget", "31s", "--file-budget", "20.5s"} << int(OverBudget)
        << QStringList{"file-budget 20500 20989.1 0 b.png", "budget 31000 31483.7 0 -"}
        << QStringList{"Über dem Budget je Datei (0:00:20,500): 0:00:21 für 97,7 KiB %1/b.png",
                       "Über dem Gesamtbudget (0:00:31): 0:00:31,484; Gesamt: 0:00:31 für "
                       "146,5 KiB in 3 Dateien"};
    // Limits a fraction of a millisecond above the exact times, 20,989.1 and 31,483.7 ms, hold
    // even though the texts show whole seconds.
    QTest::newRow("whole seconds held at the exact time")
        << QStringList{"--budget", "31484ms", "--file-budget", "0:00:20,990"} << int(WithinBudget)
        << QStringList{"file-budget 20990 20989.1 1 -", "budget 31484 31483.7 1 -"}
        << QStringList{};
    // a.png 50,000 plus b.png 100,000 is exactly 150,000 bytes, and the largest file is exactly
    // 100,000, so both limits hold.
    QTest::newRow("sizes held exactly")
        << QStringList{"--size-budget", "150000", "--file-size-budget", "100000B"}
        << int(WithinBudget)
        << QStringList{"file-size-budget 100000 100000 1 -", "size-budget 150000 150000 1 -"}
        << QStringList{};
    // 146 KiB is 149,504 bytes and 48,8 KB is 48.8 × 1024 = 49,971.2, kept as 49,971. Both files
    // exceed that, and the file verdict measures the largest file, 100,000 bytes.
    QTest::newRow("sizes over")
        << QStringList{"--size-budget", "146KiB", "--file-size-budget", "48,8KB"} << int(OverBudget)
        << QStringList{"file-size-budget 49971 100000 0 a.png,b.png",
                       "size-budget 149504 150000 0 -"}
        << QStringList{"Über dem Größenbudget je Datei (48,8 KiB): 48,8 KiB übertragen %1/a.png",
                       "Über dem Größenbudget je Datei (48,8 KiB): 97,7 KiB übertragen %1/b.png",
                       "Über dem Größenbudget (146 KiB): 146,5 KiB übertragen; Gesamt: 0:00:31 für "
                       "146,5 KiB in 3 Dateien"};
}

void ReportTransferTest::budgets()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    // Same tree as model, so the times in budgets_data are those traced there for each profile.
    makeFile(dir.filePath("a.png"), 50000);
    makeFile(dir.filePath("b.png"), 100000);
    QVERIFY(QDir(dir.path()).mkdir("leer"));
    const RunResult run = runWith(options + QStringList{"--format", "json"}, {root});
    QCOMPARE(run.code, code);
    QStringList shown;
    for (const QJsonValue& value : jsonOf(run).value("budgets").toArray()) {
        const QJsonObject budget = value.toObject();
        QStringList names;
        // Offending paths are absolute; reducing them to file names keeps the expectation free of
        // the temporary folder.
        for (const QJsonValue& name : budget.value("offending").toArray())
            names.append(QFileInfo(name.toString()).fileName());
        // Size budgets report in bytes and time budgets in milliseconds, decided by "size" in the
        // kind.
        QCOMPARE(budget.value("unit").toString(),
                 budget.value("kind").toString().contains("size") ? "bytes" : "ms");
        shown.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(budget.value("kind").toString())
                         .arg(budget.value("limit").toInteger())
                         .arg(budget.value("measured").toDouble())
                         .arg(int(budget.value("held").toBool()))
                         .arg(names.isEmpty() ? QStringLiteral("-") : names.join(',')));
    }
    QCOMPARE(shown, verdicts);
    QStringList expected;
    // Every stderr line starts with the program name, and %1 is replaced by the folder.
    for (const QString& message : messages)
        expected.append(QStringLiteral("ladeuhr: ") + QString(message).replace("%1", dir.path()));
    // The stderr lines are compared in order and completely, so a budget that holds must print
    // nothing.
    QCOMPARE(QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

void ReportTransferTest::filesThatCannotBeCompressed()
{
    // A FIFO under a script's name is never waited on; it is named, counts with its own size,
    // and the run ends with 2, whatever the budgets say.
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    // mkfifo makes x.js a named pipe; reading it would block, so the report must not open it for
    // compression.
    QCOMPARE(::mkfifo((root + "/x.js").constData(), 0644), 0);
    const QByteArray page = variedText(5000, 9);
    writeBytes(dir.filePath("index.html"), page);
    const RunResult run =
        runWith({"--format", "json", "--compression", "gzip", "--size-budget", "1MB"}, {root});
    // The unreadable file decides the exit code even though the size budget of 1MB holds.
    QCOMPARE(run.code, int(UsageOrUnreadable));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("ladeuhr: Die Datei '%1/x.js' ist keine gewöhnliche Datei und wurde "
                            "nicht komprimiert.\n")
                 .arg(dir.path()));
    const QMap<QString, QJsonObject> rows = rowsByName(jsonOf(run), root);
    // The pipe keeps its own size of zero as transfer and is sent with encoding none.
    QCOMPARE(rows.value("x.js").value("transfer_bytes").toInteger(), 0);
    QCOMPARE(rows.value("x.js").value("encoding").toString(), QStringLiteral("none"));
    // The regular file beside it is still compressed as usual.
    QCOMPARE(rows.value("index.html").value("transfer_bytes").toInteger(), gzipLength(page, 9));
    // Exactly one problem: the pipe, and nothing else.
    QCOMPARE(jsonOf(run).value("problems").toArray().size(), 1);
}

void ReportTransferTest::siblingsCountOnlyAsRegularFiles_data()
{
    QTest::addColumn<bool>("pageMode");
    // fifo makes app.js.br a named pipe instead of a 700-byte regular file.
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sentAsSibling"); // else app.js is compressed itself
    QTest::newRow("folder, a file beside it") << false << false << int(WithinBudget) << true;
    // In a folder run the pipe is a row of its own and is not used as a sibling; the run stays
    // within budget.
    QTest::newRow("folder, a FIFO beside it") << false << true << int(WithinBudget) << false;
    QTest::newRow("page, a file beside it") << true << false << int(WithinBudget) << true;
    // In page mode the pipe is looked up as app.js's sibling and reported, so the run ends with
    // the unreadable code.
    QTest::newRow("page, a FIFO beside it") << true << true << int(UsageOrUnreadable) << false;
}

void ReportTransferTest::siblingsCountOnlyAsRegularFiles()
{
    QFETCH(bool, pageMode);
    QFETCH(bool, fifo);
    QFETCH(int, code);
    QFETCH(bool, sentAsSibling);
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    const QByteArray script = variedText(60000, 7);
    writeBytes(dir.filePath("app.js"), script);
    // The page loads app.js, so page mode reaches it only through this script tag.
    writeBytes(dir.filePath("page.html"), "<script src=app.js></script>");
    if (fifo)
        QCOMPARE(::mkfifo((root + "/app.js.br").constData(), 0644), 0);
    else
        makeFile(dir.filePath("app.js.br"), 700);
    QStringList options{"--format", "json", "--compression", "br"};
    // In page mode the page is the only input and no folder path is given.
    if (pageMode)
        options << "--page" << QString::fromUtf8(root + "/page.html");
    const RunResult run =
        runWith(options, pageMode ? QList<QByteArray>{} : QList<QByteArray>{root});
    QCOMPARE(run.code, code);
    const QJsonObject app = rowsByName(jsonOf(run), root).value("app.js");
    // Either way app.js is sent as br: by its sibling or by compressing it.
    QCOMPARE(app.value("encoding").toString(), QStringLiteral("br"));
    // own starts as the buffer's capacity and BrotliEncoderCompress overwrites it with the length
    // written. Quality 11 matches br's default level.
    std::size_t own = BrotliEncoderMaxCompressedSize(std::size_t(script.size()));
    QByteArray stream(qsizetype(own), '\0');
    QVERIFY(BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                                  std::size_t(script.size()),
                                  reinterpret_cast<const uint8_t*>(script.constData()), &own,
                                  reinterpret_cast<uint8_t*>(stream.data())));
    // A regular sibling gives exactly its 700 bytes; otherwise the transfer is brotli's own length
    // of the script.
    QCOMPARE(app.value("transfer_bytes").toInteger(), sentAsSibling ? 700 : qint64(own));
    if (code == int(UsageOrUnreadable))
        QVERIFY2(run.err.contains("app.js.br' ist keine gewöhnliche Datei"), run.err.constData());
    else
        QCOMPARE(run.err, QByteArray());
}

void ReportTransferTest::latin1NameInPageMode()
{
    // A file named in Latin-1, reached as a static server reaches it: the escape's byte is the
    // name's byte.
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    // %E9 in the URL stands for the single byte E9 in the file name, as a static server maps it.
    writeBytes(dir.filePath("page.html"), "<img src=\"caf%E9.png\">");
    // The name holds that raw byte, which is not valid UTF-8, so it is kept as bytes rather than
    // as a QString.
    const QByteArray picture = root + "/caf\xE9.png";
    // The file is created through POSIX open on the raw bytes; O_EXCL makes the call fail if the
    // name already exists.
    const int fd = ::open(picture.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    // Five bytes, so the row found below can be told apart by its size.
    QCOMPARE(::write(fd, "12345", 5), ssize_t(5));
    ::close(fd);
    const RunResult run =
        runWith({"--format", "json", "--page", QString::fromUtf8(root + "/page.html")}, {});
    ::unlink(picture.constData()); // QTemporaryDir removes only names that are text
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, int(WithinBudget));
    qint64 pictureBytes = -1;
    for (const QJsonValue& value : jsonOf(run).value("rows").toArray()) {
        // Row paths are escaped; unescaping and prefixing the root gives the exact bytes of the
        // file name to compare.
        if (root + '/' + unescapeName(value.toObject().value("path").toString()) == picture)
            pictureBytes = value.toObject().value("bytes").toInteger();
    }
    // Stays -1 if no row matched, so a missing row fails here.
    QCOMPARE(pictureBytes, 5);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(ReportTransferTest)
#include "tst_report_transfer.moc"
