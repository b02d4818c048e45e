// The report without a window: the command line, the escape of names, the three formats read
// back with real readers, budgets, exit codes and hostile trees. Links only the core.

#include "core/format/name_escape.h"
#include "file_tree_support.h"
#include "report/command_line.h"
#include "report/report.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RunResult
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

RunResult runWith(const QStringList& options, const QList<QByteArray>& paths)
{
    QList<QByteArray> arguments{"ladeuhr", "--report"};
    for (const QString& option : options)
        arguments.append(option.toUtf8());
    arguments.append("--");
    arguments.append(paths);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.mode != CommandLine::Mode::Report)
        qFatal("not a report: %s", qPrintable(commandLine.error));
    RunResult result;
    ReportStreams streams;
    streams.output = [&result](QByteArrayView bytes) {
        result.out.append(bytes);
        return true;
    };
    streams.error = [&result](const QByteArray& bytes) { result.err.append(bytes); };
    result.code = runReport(commandLine.report, commandLine.paths, streams);
    return result;
}

// RFC 4180 read strictly: CRLF after every record, quotes only around whole fields, a quote
// inside doubled. Anything else is malformed and gives nothing.
std::optional<QList<QList<QByteArray>>> readCsv(const QByteArray& text)
{
    QList<QList<QByteArray>> records;
    QList<QByteArray> record;
    QByteArray field;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        if (text[at] == '"') {
            ++at;
            while (true) {
                if (at >= size)
                    return std::nullopt;
                if (text[at] == '"') {
                    if (at + 1 < size && text[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at++];
            }
        } else {
            while (at < size && text[at] != ',' && text[at] != '\r') {
                if (text[at] == '"' || text[at] == '\n')
                    return std::nullopt;
                field += text[at++];
            }
        }
        if (at < size && text[at] == ',') {
            record.append(std::exchange(field, {}));
            ++at;
            continue;
        }
        if (at + 1 < size && text[at] == '\r' && text[at + 1] == '\n') {
            record.append(std::exchange(field, {}));
            records.append(std::exchange(record, {}));
            at += 2;
            continue;
        }
        return std::nullopt;
    }
    if (!record.isEmpty() || !field.isEmpty())
        return std::nullopt;
    return records;
}

void writeFile(const QByteArray& path, qint64 size, const QDateTime& modified = {})
{
    // QFile cannot name every byte sequence; the POSIX calls can.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
    if (modified.isValid()) {
        const struct timespec times[2] = {{modified.toSecsSinceEpoch(), 0},
                                          {modified.toSecsSinceEpoch(), 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }
}

// QTemporaryDir removes by text names and leaves names that are not valid UTF-8 behind.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

struct Fixture
{
    ~Fixture() { ::nftw(bytes(dir.path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

    QTemporaryDir dir;
    QByteArray root;
    // The names below the root that the report must list, with their lengths (-1: a folder).
    QList<std::pair<QByteArray, qint64>> expected;

    Fixture()
    {
        root = bytes(dir.path()) + "/site";
        QVERIFY(QDir().mkpath(QFile::decodeName(root + "/img/.cache")));
        const QDateTime when(QDate(2003, 3, 5), QTime(14, 7, 9));
        const QList<std::pair<QByteArray, qint64>> files{
            {"index.html", 100000},         {"img/a.png", 1048576},
            {"komma,\"zitat\".html", 1536}, {"zeile\nneu\tab.html", 17500},
            {"bad\xff\xfe.html", 24500},    {"back\\slash.css", 0},
            {"Größe.gif", 5000000}};
        for (const auto& [name, size] : files) {
            writeFile(root + '/' + name, size, when);
            expected.append({name, size});
        }
        expected.append({"img", -1});
        // Left out by the walk's own rule.
        writeFile(root + "/.htaccess", 10);
        writeFile(root + "/img/.cache/x.png", 10);
    }
};

QStringList lines(const QByteArray& text)
{
    QStringList result = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

class ReportTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void absolutePaths_data();
    void absolutePaths();
    void nameEscape_data();
    void nameEscape();
    void formatsAgree();
    void budgets_data();
    void budgets();
    void hostileTrees_data();
    void hostileTrees();
};

void ReportTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // What the command line comes to: the mode and, for a report, its settings, or the
    // beginning of the German error.
    QTest::addColumn<QString>("expected");

    const QString defaults = QStringLiteral("report 4 42350 90 name 0 text - - %1/a");
    const QString cwd = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("window");
    QTest::newRow("paths open the window")
        << QStringList{"a", "/b/"} << QStringLiteral("window %1/a /b").arg(cwd);
    QTest::newRow("help") << QStringList{"--help"} << QStringLiteral("help");
    QTest::newRow("short help") << QStringList{"-h", "--bogus"}
                                << QStringLiteral("error Unbekannte Option: --bogus");
    QTest::newRow("version") << QStringList{"-v"} << QStringLiteral("version");
    QTest::newRow("unknown long") << QStringList{"--bogus", "a"}
                                  << QStringLiteral("error Unbekannte Option: --bogus");
    QTest::newRow("unknown short")
        << QStringList{"-x"} << QStringLiteral("error Unbekannte Option: -x");
    QTest::newRow("report option alone")
        << QStringList{"--format", "csv", "a"}
        << QStringLiteral("error Die Option --format gilt nur mit --report.");
    QTest::newRow("reverse alone")
        << QStringList{"--reverse"}
        << QStringLiteral("error Die Option --reverse gilt nur mit --report.");
    QTest::newRow("report without path")
        << QStringList{"--report"}
        << QStringLiteral("error --report braucht mindestens einen Pfad.");
    QTest::newRow("report defaults") << QStringList{"--report", "a"} << defaults.arg(cwd);
    QTest::newRow("profile by number")
        << QStringList{"--report", "--profile", "12", "a"}
        << QStringLiteral("report 12 1.536e+06 90 name 0 text - - %1/a").arg(cwd);
    QTest::newRow("profile by name")
        << QStringList{"--report", "--profile=ISDN 64 kBit", "a"}
        << QStringLiteral("report 6 64000 90 name 0 text - - %1/a").arg(cwd);
    QTest::newRow("profile 0") << QStringList{"--report", "--profile", "0", "a"}
                               << QStringLiteral("error Das Profil 0 gibt es nicht");
    QTest::newRow("profile 13") << QStringList{"--report", "--profile", "13", "a"}
                                << QStringLiteral("error Das Profil 13 gibt es nicht");
    QTest::newRow("unknown profile name")
        << QStringList{"--report", "--profile", "Modem 99 kBit", "a"}
        << QStringLiteral("error Ein Profil namens \"Modem 99 kBit\" gibt es nicht");
    QTest::newRow("profile without value")
        << QStringList{"--report", "a", "--profile"}
        << QStringLiteral("error Die Option --profile braucht einen Wert.");
    QTest::newRow("rate with suffix")
        << QStringList{"--report", "--rate", "1.6M", "a"}
        << QStringLiteral("report 0 1.6e+06 90 name 0 text - - %1/a").arg(cwd);
    QTest::newRow("rate in k, German comma")
        << QStringList{"--report", "--rate", "1,5k", "a"}
        << QStringLiteral("report 0 1500 90 name 0 text - - %1/a").arg(cwd);
    QTest::newRow("rate 0") << QStringList{"--report", "--rate", "0", "a"}
                            << QStringLiteral("error Die Rate \"0\" liegt nicht zwischen");
    QTest::newRow("negative rate") << QStringList{"--report", "--rate", "-5", "a"}
                                   << QStringLiteral("error Die Rate \"-5\" ist keine Zahl");
    QTest::newRow("garbled rate") << QStringList{"--report", "--rate", "fast", "a"}
                                  << QStringLiteral("error Die Rate \"fast\" ist keine Zahl");
    QTest::newRow("profile and rate")
        << QStringList{"--report", "--profile", "3", "--rate", "1M", "a"}
        << QStringLiteral("error --profile und --rate");
    QTest::newRow("availability with percent")
        << QStringList{"--report", "--availability", "50%", "a"}
        << QStringLiteral("report 4 42350 50 name 0 text - - %1/a").arg(cwd);
    QTest::newRow("availability 9") << QStringList{"--report", "--availability", "9", "a"}
                                    << QStringLiteral("error Die Verfügbarkeit \"9\"");
    QTest::newRow("availability 101") << QStringList{"--report", "--availability", "101", "a"}
                                      << QStringLiteral("error Die Verfügbarkeit \"101\"");
    QTest::newRow("availability fraction") << QStringList{"--report", "--availability", "90.5", "a"}
                                           << QStringLiteral("error Die Verfügbarkeit \"90.5\"");
    QTest::newRow("sort, reverse, format, budgets")
        << QStringList{"--report", "--sort",  "time",          "--reverse", "--format", "json",
                       "--budget", "1:02:03", "--file-budget", "0:00:05",   "a"}
        << QStringLiteral("report 4 42350 90 time 1 json 3723 5 %1/a").arg(cwd);
    QTest::newRow("unknown sort") << QStringList{"--report", "--sort", "colour", "a"}
                                  << QStringLiteral(
                                         "error Nach \"colour\" kann nicht sortiert werden");
    QTest::newRow("unknown format") << QStringList{"--report", "--format", "xml", "a"}
                                    << QStringLiteral("error Das Format \"xml\" gibt es nicht");
    QTest::newRow("negative budget")
        << QStringList{"--report", "--budget", "-0:00:01", "a"}
        << QStringLiteral("error Das Budget \"-0:00:01\" für --budget");
    QTest::newRow("minutes past 59")
        << QStringList{"--report", "--file-budget", "1:60:00", "a"}
        << QStringLiteral("error Das Budget \"1:60:00\" für --file-budget");
    QTest::newRow("bare seconds") << QStringList{"--report", "--budget", "30", "a"}
                                  << QStringLiteral("error Das Budget \"30\" für --budget");
    QTest::newRow("dash path after --")
        << QStringList{"--report", "--", "-a"}
        << QStringLiteral("report 4 42350 90 name 0 text - - %1/-a").arg(cwd);
    QTest::newRow("empty path") << QStringList{"--report", ""}
                                << QStringLiteral("error Ein leerer Pfad");
}

void ReportTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QList<QByteArray> raw{"ladeuhr"};
    for (const QString& argument : arguments)
        raw.append(argument.toUtf8());
    const CommandLine result = parseCommandLine(raw);
    QString summary;
    QStringList paths;
    for (const QByteArray& path : result.paths)
        paths.append(QString::fromUtf8(path));
    const ReportSettings& r = result.report;
    const auto optional = [](const std::optional<qint64>& value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    switch (result.mode) {
    case CommandLine::Mode::Window:
        summary = (QStringList{QStringLiteral("window")} + paths).join(QLatin1Char(' '));
        break;
    case CommandLine::Mode::Help:
        summary = QStringLiteral("help");
        break;
    case CommandLine::Mode::Version:
        summary = QStringLiteral("version");
        break;
    case CommandLine::Mode::Error:
        summary = QStringLiteral("error ") + result.error;
        break;
    case CommandLine::Mode::Report:
        summary = QStringLiteral("report %1 %2 %3 %4 %5 %6 %7 %8 ")
                      .arg(r.profile)
                      .arg(r.rateBitsPerSecond)
                      .arg(r.availability)
                      .arg(sortName(r.sort))
                      .arg(int(r.reverse))
                      .arg(QStringList{"text", "csv", "json"}[int(r.format)])
                      .arg(optional(r.budgetSeconds), optional(r.fileBudgetSeconds)) +
                  paths.join(QLatin1Char(' '));
        // The connection in bytes per second is the rate's eighth, in single precision.
        QCOMPARE(r.rateFactor, static_cast<float>(r.rateBitsPerSecond) / 8);
        break;
    }
    QVERIFY2(summary.startsWith(expected), qPrintable(summary));
}

void ReportTest::absolutePaths_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("relative") << QByteArray("site/a.html") << QByteArray("/w/site/a.html");
    QTest::newRow("dot") << QByteArray(".") << QByteArray("/w");
    QTest::newRow("dot-dot") << QByteArray("../x/./y/") << QByteArray("/x/y");
    QTest::newRow("above the root") << QByteArray("/../../a") << QByteArray("/a");
    QTest::newRow("doubled separators") << QByteArray("/a//b///c") << QByteArray("/a/b/c");
    QTest::newRow("network path") << QByteArray("//server/share/web")
                                  << QByteArray("//server/share/web");
    QTest::newRow("three separators are local") << QByteArray("///a") << QByteArray("/a");
    QTest::newRow("bytes kept") << QByteArray("b\xff?.html") << QByteArray("/w/b\xff?.html");
}

void ReportTest::absolutePaths()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    QCOMPARE(absolutePath(given, "/w"), expected);
}

void ReportTest::nameEscape_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("escapedWithControls");
    QTest::newRow("plain") << QByteArray("index.html") << QStringLiteral("index.html")
                           << QStringLiteral("index.html");
    QTest::newRow("umlauts") << QByteArray("Größe.gif") << QStringLiteral("Größe.gif")
                             << QStringLiteral("Größe.gif");
    QTest::newRow("four-byte sequence")
        << QByteArray("\xf0\x9f\x98\x80.png") << QStringLiteral("\U0001F600.png")
        << QStringLiteral("\U0001F600.png");
    QTest::newRow("backslash") << QByteArray("a\\b") << QStringLiteral("a\\\\b")
                               << QStringLiteral("a\\\\b");
    QTest::newRow("looks like an escape")
        << QByteArray("a\\xFF") << QStringLiteral("a\\\\xFF") << QStringLiteral("a\\\\xFF");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.html") << QStringLiteral("caf\\xE9.html")
                                  << QStringLiteral("caf\\xE9.html");
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a\\xC0\\xAF")
                                    << QStringLiteral("a\\xC0\\xAF");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80")
                               << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("cut sequence at the end")
        << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82")
        << QStringLiteral("a\\xE2\\x82");
    QTest::newRow("newline and tab")
        << QByteArray("a\nb\tc") << QStringLiteral("a\nb\tc") << QStringLiteral("a\\x0Ab\\x09c");
}

void ReportTest::nameEscape()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, escaped);
    QFETCH(QString, escapedWithControls);
    QCOMPARE(escapeName(name), escaped);
    QCOMPARE(escapeName(name, true), escapedWithControls);
    QCOMPARE(unescapeName(escaped), name);
    QCOMPARE(unescapeName(escapedWithControls), name);
    // Whatever the name, the escaped text is valid UTF-8 that reads back as itself.
    QVERIFY(QString::fromUtf8(escaped.toUtf8()) == escaped);
}

void ReportTest::formatsAgree()
{
    Fixture fixture;
    QList<QByteArray> expectedPaths;
    for (const auto& [name, size] : fixture.expected)
        expectedPaths.append(fixture.root + '/' + name);
    std::sort(expectedPaths.begin(), expectedPaths.end());

    // JSON, read by Qt's reader.
    const RunResult json = runWith({"--format", "json"}, {fixture.root});
    QCOMPARE(json.code, int(WithinBudget));
    QCOMPARE(json.err, QByteArray());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject top = document.object();
    QCOMPARE(top.value("format").toInt(), 1);
    const QJsonObject settings = top.value("settings").toObject();
    QCOMPARE(settings.value("profile_name").toString(), QStringLiteral("Modem 56 kBit"));
    QCOMPARE(settings.value("speed_bytes_per_second").toDouble(), 4764.375);
    const QJsonArray jsonRows = top.value("rows").toArray();
    QList<QByteArray> jsonPaths;
    for (const QJsonValue& value : jsonRows)
        jsonPaths.append(unescapeName(value.toObject().value("path").toString()));
    QList<QByteArray> sortedJsonPaths = jsonPaths;
    std::sort(sortedJsonPaths.begin(), sortedJsonPaths.end());
    QCOMPARE(sortedJsonPaths, expectedPaths);

    const int index = int(jsonPaths.indexOf(fixture.root + "/index.html"));
    QVERIFY(index >= 0);
    const QJsonObject indexRow = jsonRows[index].toObject();
    QCOMPARE(indexRow.value("bytes").toInteger(), 100000);
    QCOMPARE(indexRow.value("size_text").toString(), QStringLiteral("97,7 KB"));
    QCOMPARE(indexRow.value("date_text").toString(), QStringLiteral("05.03.2003 14:07:09"));
    QCOMPARE(indexRow.value("duration_text").toString(), QStringLiteral("0:00:21"));
    QCOMPARE(float(indexRow.value("seconds").toDouble()), 100000.0f / 4764.375f);
    QCOMPARE(QDateTime::fromString(indexRow.value("modified").toString(), Qt::ISODate),
             QDateTime(QDate(2003, 3, 5), QTime(14, 7, 9)));
    const QJsonObject totals = top.value("totals").toObject();
    QCOMPARE(totals.value("rows").toInt(), expectedPaths.size());
    QCOMPARE(totals.value("bytes").toInteger(), 100000 + 1048576 + 1536 + 17500 + 24500 + 5000000);

    // CSV, read strictly; the same rows in the same order, the same figures.
    const RunResult csv = runWith({"--format", "csv"}, {fixture.root});
    QCOMPARE(csv.code, int(WithinBudget));
    const std::optional<QList<QList<QByteArray>>> records = readCsv(csv.out);
    QVERIFY2(records, csv.out.constData());
    QCOMPARE(records->first(), (QList<QByteArray>{"path", "bytes", "size_text", "modified",
                                                  "date_text", "seconds", "duration_text"}));
    QCOMPARE(records->size(), jsonRows.size() + 1);
    for (qsizetype i = 0; i < jsonRows.size(); ++i) {
        const QList<QByteArray>& record = (*records)[i + 1];
        const QJsonObject row = jsonRows[i].toObject();
        QCOMPARE(record.size(), 7);
        QCOMPARE(unescapeName(QString::fromUtf8(record[0])), jsonPaths[i]);
        QCOMPARE(record[1].toLongLong(), row.value("bytes").toInteger());
        QCOMPARE(QString::fromUtf8(record[2]), row.value("size_text").toString());
        QCOMPARE(QString::fromUtf8(record[3]), row.value("modified").toString());
        QCOMPARE(QString::fromUtf8(record[4]), row.value("date_text").toString());
        QCOMPARE(record[5].toDouble(), row.value("seconds").toDouble());
        QCOMPARE(QString::fromUtf8(record[6]), row.value("duration_text").toString());
    }

    // Text: one line per row in the same order, the names in one column, the totals last.
    const RunResult text = runWith({}, {fixture.root});
    QCOMPARE(text.code, int(WithinBudget));
    const QStringList textLines = lines(text.out);
    QCOMPARE(textLines.size(), 3 + jsonRows.size() + 1);
    const qsizetype nameColumn = textLines[2].indexOf(QStringLiteral("Dateiname"));
    for (qsizetype i = 0; i < jsonRows.size(); ++i) {
        const QString& line = textLines[3 + i];
        QCOMPARE(unescapeName(line.mid(nameColumn)), jsonPaths[i]);
        QVERIFY(line.contains(jsonRows[i].toObject().value("duration_text").toString()));
    }
    QCOMPARE(textLines.last(), QStringLiteral("Gesamt: ") + totals.value("text").toString() +
                                   QStringLiteral(" in 8 Dateien"));
    QCOMPARE(totals.value("text").toString(), QStringLiteral("0:21:40 für 5,9 MB"));
}

void ReportTest::budgets_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");

    // index.html takes 20.99 s and shows 0:00:21; the two files 0:03:41 together.
    QTest::newRow("none") << QStringList{} << int(WithinBudget) << QStringList{};
    QTest::newRow("file budget met exactly")
        << QStringList{"--file-budget", "0:03:40"} << int(WithinBudget) << QStringList{};
    QTest::newRow("file budget exceeded")
        << QStringList{"--file-budget", "0:00:21"} << int(OverBudget)
        << QStringList{"ladeuhr: Über dem Budget je Datei (0:00:21): 0:03:40 für 1 MB %1/a.png",
                       "ladeuhr: Gesamt: 0:04:01 für 1,1 MB in 2 Dateien"};
    QTest::newRow("total budget met exactly")
        << QStringList{"--budget", "0:04:01"} << int(WithinBudget) << QStringList{};
    QTest::newRow("both exceeded")
        << QStringList{"--budget", "0:04:00", "--file-budget", "0:00:20"} << int(OverBudget)
        << QStringList{"ladeuhr: Über dem Budget je Datei (0:00:20): 0:03:40 für 1 MB %1/a.png",
                       "ladeuhr: Über dem Budget je Datei (0:00:20): 0:00:21 für 97,7 KB "
                       "%1/index.html",
                       "ladeuhr: Über dem Gesamtbudget (0:04:00): Gesamt: 0:04:01 für 1,1 MB in 2 "
                       "Dateien"};
    QTest::newRow("a faster connection") << QStringList{"--budget", "0:00:01", "--rate", "100M"}
                                         << int(WithinBudget) << QStringList{};
}

void ReportTest::budgets()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    const QByteArray root = bytes(dir.path());
    writeFile(root + "/index.html", 100000);
    writeFile(root + "/a.png", 1048576);
    const RunResult result = runWith(options + QStringList{"--sort", "size", "--reverse"}, {root});
    QCOMPARE(result.code, code);
    QStringList expected;
    for (const QString& message : messages)
        expected.append(QString(message).replace(QStringLiteral("%1"), dir.path()));
    QCOMPARE(lines(result.err), expected);
}

void ReportTest::hostileTrees_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("FIFO, never opened") << "fifo" << int(WithinBudget) << QString();
    QTest::newRow("link loop") << "loop" << int(WithinBudget) << QString();
    QTest::newRow("missing path")
        << "missing" << int(UsageOrUnreadable)
        << "ladeuhr: Die Datei oder der Ordner '%1/fehlt' wurde nicht gefunden.";
    QTest::newRow("dangling link")
        << "dangling" << int(UsageOrUnreadable)
        << "ladeuhr: Die Datei '%1/site/tot' konnte nicht gelesen werden.";
    QTest::newRow("unreadable folder")
        << "unreadable" << int(UsageOrUnreadable)
        << "ladeuhr: Der Ordner '%1/site/zu' konnte nicht gelesen werden.";
    QTest::newRow("question mark")
        << "question" << int(UsageOrUnreadable)
        << "ladeuhr: Der Verzeichnisname '%1/wo?.html'\nenthält ungültige Zeichen und wird daher "
           "nicht berücksichtigt.";
}

void ReportTest::hostileTrees()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QByteArray base = bytes(dir.path());
    const QByteArray site = base + "/site";
    QVERIFY(QDir().mkpath(QFile::decodeName(site + "/sub")));
    writeFile(site + "/index.html", 100000);
    QList<QByteArray> paths{site};
    // Rows beside index.html, sub and the tree's own entry for the case.
    QList<QByteArray> extraRows;
    if (kind == QLatin1String("fifo")) {
        // Opening it for reading would block for ever: the run ending proves it was not.
        QCOMPARE(::mkfifo((site + "/sub/pipe").constData(), 0644), 0);
        extraRows.append(site + "/sub/pipe");
    } else if (kind == QLatin1String("loop")) {
        QCOMPARE(::symlink("..", (site + "/sub/zurueck").constData()), 0);
        extraRows.append(site + "/sub/zurueck");
    } else if (kind == QLatin1String("missing")) {
        paths.append(base + "/fehlt");
    } else if (kind == QLatin1String("dangling")) {
        QCOMPARE(::symlink("nirgends", (site + "/tot").constData()), 0);
        extraRows.append(site + "/tot");
    } else if (kind == QLatin1String("unreadable")) {
        // Root reads every folder: the case runs as an ordinary user.
        if (::geteuid() == 0) {
            QByteArray output;
            QVERIFY2(passesUnprivileged(QStringLiteral("hostileTrees:unreadable folder"), output),
                     output.constData());
            return;
        }
        QVERIFY(QDir().mkpath(QFile::decodeName(site + "/zu")));
        writeFile(site + "/zu/geheim.html", 10);
        QCOMPARE(::chmod((site + "/zu").constData(), 0), 0);
        extraRows.append(site + "/zu");
    } else if (kind == QLatin1String("question")) {
        writeFile(base + "/wo?.html", 10);
        paths.append(base + "/wo?.html");
    }

    const RunResult result = runWith({"--format", "json"}, paths);
    ::chmod((site + "/zu").constData(), 0755);
    QCOMPARE(result.code, code);
    QCOMPARE(QString::fromUtf8(result.err).trimmed(),
             QString(message).replace(QStringLiteral("%1"), dir.path()));
    // The rest is still reported, and the document is whole.
    const QJsonDocument document = QJsonDocument::fromJson(result.out);
    QVERIFY(document.isObject());
    QList<QByteArray> rows;
    for (const QJsonValue& row : document.object().value("rows").toArray())
        rows.append(unescapeName(row.toObject().value("path").toString()));
    QList<QByteArray> expected = QList<QByteArray>{site + "/index.html", site + "/sub"} + extraRows;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rows, expected);
    QCOMPARE(document.object().value("problems").toArray().size(), message.isEmpty() ? 0 : 1);
}

QTEST_GUILESS_MAIN(ReportTest)
#include "tst_report.moc"
