// The report without a window: the command line, the escape of names, the three formats read
// back with real readers, budgets, exit codes and hostile trees. Links only the core.

#include "core/format/name_escape.h"
#include "file_tree_support.h"
#include "report/command_line.h"
#include "report/given_path.h"
#include "report/report.h"
#include "report_run_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <map>

#include <optional>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RFC 4180 read strictly: CRLF after every record, quotes only around whole fields, a quote
// inside doubled. Anything else is malformed and gives nothing.
std::optional<QList<QList<QByteArray>>> readCsv(const QByteArray& text)
{
    // Walks the text once with a single cursor. Each field is collected into `field`, moved into
    // `record` at a comma, and `record` is moved into `records` at CRLF. Example: `a,"b""c"`
    // followed by CRLF gives one record, `a` and `b"c`. An empty input gives an empty list rather
    // than nullopt.
    QList<QList<QByteArray>> records;
    QList<QByteArray> record;
    QByteArray field;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        // A quoted field runs until a lone quote. Reaching the end first means the quote was never
        // closed, so the input is rejected.
        if (text[at] == '"') {
            ++at;
            while (true) {
                if (at >= size)
                    return std::nullopt;
                if (text[at] == '"') {
                    // A doubled quote inside a quoted field stands for one quote character and
                    // does not end the field.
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
            // An unquoted field ends at a comma or a CR. A quote or bare LF inside it would only
            // be legal in a quoted field, so either one rejects the input.
            while (at < size && text[at] != ',' && text[at] != '\r') {
                if (text[at] == '"' || text[at] == '\n')
                    return std::nullopt;
                field += text[at++];
            }
        }
        // After any field, only a comma or a full CRLF may follow. This also rejects text after a
        // closing quote, such as `"a"b`.
        if (at < size && text[at] == ',') {
            record.append(std::exchange(field, {}));
            ++at;
            continue;
        }
        // The bounds check also rejects a CR as the very last byte and a CR followed by anything
        // but LF.
        if (at + 1 < size && text[at] == '\r' && text[at + 1] == '\n') {
            record.append(std::exchange(field, {}));
            records.append(std::exchange(record, {}));
            at += 2;
            continue;
        }
        // Reached when the text ends right after a field. The last record must also end in CRLF,
        // so this is malformed.
        return std::nullopt;
    }
    // Only a trailing comma can leave data here, because a loop that ends on a field returns
    // above. Example: `a,` leaves record [a] unfinished.
    if (!record.isEmpty() || !field.isEmpty())
        return std::nullopt;
    return records;
}

// Creates or empties the file and sets its length with ftruncate, so no bytes are written. When
// `modified` is valid, it sets both the access and modification times to that whole second. A
// default QDateTime leaves the times as the system set them. On failure the QVERIFY2/QCOMPARE
// macros return from this function, and the calling test still sees the failure.
void writeFile(const QByteArray& path, qint64 size, const QDateTime& modified = {})
{
    // QFile cannot name every byte sequence; the POSIX calls can.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
    if (modified.isValid()) {
        // The first entry is the access time and the second the modification time. The nanoseconds
        // are zero, so the reported dates carry whole seconds.
        const struct timespec times[2] = {{modified.toSecsSinceEpoch(), 0},
                                          {modified.toSecsSinceEpoch(), 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }
}

// QTemporaryDir removes by text names and leaves names that are not valid UTF-8 behind.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // Used as the nftw callback. A nonzero result from remove stops the walk, so an entry that
    // cannot be removed leaves the rest in place.
    return ::remove(path);
}

// A site tree whose names hold commas, quotes, a line break, a tab, a backslash, invalid UTF-8
// bytes and non-ASCII letters. It lets every output format be checked against the same expected
// names and sizes.
struct Fixture
{
    // FTW_DEPTH visits the entries of a folder before the folder itself, so each folder is empty
    // when remove reaches it. FTW_PHYS removes links instead of following them. The destructor
    // body runs before `dir` is destroyed, so QTemporaryDir only cleans up whatever is left.
    ~Fixture() { ::nftw(bytes(dir.path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

    QTemporaryDir dir;
    QByteArray root;
    // The names below the root that the report must list, with their lengths (-1: a folder).
    QList<std::pair<QByteArray, qint64>> expected;

    // Builds the tree below `root`. The names and sizes go into `expected`, which formatsAgree
    // compares against the JSON, CSV and text output.
    Fixture()
    {
        root = bytes(dir.path()) + "/site";
        QVERIFY(QDir().mkpath(QFile::decodeName(root + "/img/.cache")));
        // All seven files share this local whole-second time, so every row's date text and
        // modified time can be checked with one value.
        const QDateTime when(QDate(2003, 3, 5), QTime(14, 7, 9));
        const QList<std::pair<QByteArray, qint64>> files{
            {"index.html", 100000},         {"img/a.png", 1048576},
            {"komma,\"zitat\".html", 1536}, {"zeile\nneu\tab.html", 17500},
            {"bad\xff\xfe.html", 24500},    {"back\\slash.css", 0},
            {"Größe.gif", 5000000}};
        // Names are paths relative to `root`, and "img/a.png" relies on the folder made by mkpath
        // above. The sizes sum to 6192112 bytes, which the totals in formatsAgree check.
        for (const auto& [name, size] : files) {
            writeFile(root + '/' + name, size, when);
            expected.append({name, size});
        }
        // The img folder is itself a row. The hidden .cache folder below it, and the files below,
        // are not listed.
        expected.append({"img", -1});
        // Left out by the walk's own rule.
        writeFile(root + "/.htaccess", 10);
        // Left at the default time. If the walk listed either file, the sorted comparison in
        // formatsAgree would fail.
        writeFile(root + "/img/.cache/x.png", 10);
    }
};

// What a CI server reads from a JUnit document.
struct JunitCase
{
    QString classname;
    QString name;
    double time = -1.0;
    QStringList failures;
    QStringList errors;
};

// A testsuite's attributes as read, kept so the tests can check its tests, failures and errors
// counts, and its cases in document order.
struct JunitSuite
{
    QXmlStreamAttributes attributes;
    QList<JunitCase> cases;
};

// Reads the document with Qt's XML reader; an error leaves `error` set.
QList<JunitSuite> readJunit(const QByteArray& document, QString& error)
{
    // Only testsuite, testcase, failure and error elements are looked at; everything else is
    // skipped. A testcase is added to the most recent suite, and a failure or error to that
    // suite's most recent case, so the document must nest them that way. `error` keeps only the
    // last problem found.
    QList<JunitSuite> suites;
    QXmlStreamReader xml(document);
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("testsuite")) {
                suites.append({xml.attributes(), {}});
            } else if (xml.name() == QLatin1String("testcase")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // A missing classname, name or time reads as empty text or 0. The test then
                // catches it by comparing with the JSON row.
                suites.last().cases.append({attributes.value("classname").toString(),
                                            attributes.value("name").toString(),
                                            attributes.value("time").toDouble(),
                                            {},
                                            {}});
            } else if (xml.name() == QLatin1String("failure") ||
                       xml.name() == QLatin1String("error")) {
                const QString message = xml.attributes().value("message").toString();
                // readElementText reads up to this element's end tag, so the reader goes on after
                // the failure or error element.
                QStringList& list = xml.name() == QLatin1String("failure")
                                        ? suites.last().cases.last().failures
                                        : suites.last().cases.last().errors;
                // The element's text says the same as its message attribute.
                if (xml.readElementText() != message)
                    error = QStringLiteral("text and message differ: ") + message;
                list.append(message);
            }
            break;
        default:
            break;
        }
    }
    // A parse error stops the loop early, and whatever suites were read before it are still
    // returned.
    if (xml.hasError())
        error = xml.errorString();
    return suites;
}

// One GitHub workflow command, its escapes undone the way the runner undoes them.
struct GithubCommand
{
    // The command word, error or warning. properties maps each key to its decoded value and has no
    // order of its own; message holds the decoded text after the second "::".
    QString command;
    std::map<QString, QByteArray> properties;
    QByteArray message;
};

// Decodes the percent escapes in one pass. %25, %0D and %0A are decoded everywhere; %3A and %2C
// only when `property` is true. Example: "50%25%0A" gives "50%" and a line feed. The match is
// case-sensitive, so "%0a" stays as it is. Because decoded bytes are not read again, "%2525" gives
// "%25".
QByteArray githubUnescape(QByteArray text, bool property)
{
    QByteArray plain;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Near the end, mid returns fewer than three bytes, which match no code, so the last bytes
        // are copied as they are.
        const QByteArray code = text.mid(at, 3);
        if (code == "%25" || code == "%0D" || code == "%0A" ||
            (property && (code == "%3A" || code == "%2C"))) {
            // Skipping past the "%" and the hex digits turns the three-byte code into one decoded
            // byte. Example: "%3A" becomes 0x3A, a colon.
            plain += char(code.mid(1).toInt(nullptr, 16));
            at += 2;
        } else {
            plain += text[at];
        }
    }
    return plain;
}

// Parses one output line into a command. It returns nullopt when the line is not a command,
// carries a raw CR, or has a property without "=". With duplicate keys, the last one wins.
std::optional<GithubCommand> readGithubLine(const QByteArray& line)
{
    // The properties group stops at the first colon, so an unescaped colon in a file name breaks
    // the match. The message group takes the rest of the line, including any later "::".
    static const QRegularExpression pattern(QStringLiteral("^::(error|warning) ([^:]*)::(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
    // A raw line break, or a ":" or "," left in a property, would end up here.
    if (!match.hasMatch() || line.contains('\r'))
        return std::nullopt;
    GithubCommand command{match.captured(1), {}, githubUnescape(match.captured(3).toUtf8(), false)};
    // An empty properties part splits into one empty text, which has no "=", so a command without
    // properties is rejected.
    for (const QString& property : match.captured(2).split(QLatin1Char(','))) {
        const qsizetype equals = property.indexOf(QLatin1Char('='));
        if (equals < 0)
            return std::nullopt;
        command.properties[property.left(equals)] =
            githubUnescape(property.mid(equals + 1).toUtf8(), true);
    }
    return command;
}

// Splits output into lines at LF. The one empty piece left by a final newline is dropped. Empty
// output gives an empty list, which lets budgets compare lines(stderr) with an empty list of
// messages.
QStringList lines(const QByteArray& text)
{
    QStringList result = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

// Runs the report through parseCommandLine, absolutePath, escapeName and, via runWith, as whole
// runs whose exit code, stdout and stderr are checked.
class ReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot adds the rows that QTest feeds, one run per row, to the slot with the same
    // name without the suffix.
    void commandLine_data();
    void commandLine();
    void absolutePaths_data();
    void absolutePaths();
    void nameEscape_data();
    void nameEscape();
    void terminalControlsAreEscaped_data();
    void terminalControlsAreEscaped();
    void formatsAgree();
    void budgets_data();
    void budgets();
    void hostileTrees_data();
    void hostileTrees();
    void ciFormats_data();
    void ciFormats();
    void stepSummary();
};

void ReportTest::commandLine_data()
{
    // Each row's arguments follow the program name when passed to parseCommandLine.
    QTest::addColumn<QStringList>("arguments");
    // What the command line comes to: the mode and, for a report, its settings, or the
    // beginning of the German error.
    QTest::addColumn<QString>("expected");

    // The fields in order are profile, rate in bits per second, availability, sort, reverse as 0
    // or 1, format, the total and per-file budgets in ms ("-" for none), and the absolute paths.
    // Profile 0 means a rate was given instead.
    const QString defaults = QStringLiteral("report 4 42350 90 name 0 text - - %1/a");
    const QString cwd = QDir::currentPath();
    // The comparison is a prefix test, so "window" would also accept window with paths. That is
    // why the next row lists its paths.
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("window");
    // A relative path is made absolute against the current folder, and a trailing slash is
    // dropped.
    QTest::newRow("paths open the window")
        << QStringList{"a", "/b/"} << QStringLiteral("window %1/a /b").arg(cwd);
    QTest::newRow("help") << QStringList{"--help"} << QStringLiteral("help");
    // An unknown option is reported even when help was asked for first.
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
    // An empty `expected` prefix never occurs, because with startsWith it would accept anything.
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
    // The number is too large for any integer type. It must still be reported as a missing profile
    // with the allowed range, not overflow into a valid one.
    QTest::newRow("profile beyond any integer")
        << QStringList{"--report", "--profile", "99999999999999999999", "a"}
        << QStringLiteral("error Das Profil 99999999999999999999 gibt es nicht; erlaubt sind 1 "
                          "bis 12.");
    QTest::newRow("unknown profile name")
        << QStringList{"--report", "--profile", "Modem 99 kBit", "a"}
        << QStringLiteral("error Ein Profil namens \"Modem 99 kBit\" gibt es nicht");
    QTest::newRow("profile without value")
        << QStringList{"--report", "a", "--profile"}
        << QStringLiteral("error Die Option --profile braucht einen Wert.");
    // A rate has no profile, so the profile field reads 0. An SI suffix multiplies by 1000 per
    // step: 1.6M is 1600000, and "1,5k" with a decimal comma is 1500.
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
    // Budgets are h:mm:ss turned into milliseconds. 1:02:03 is 3600 + 120 + 3 = 3723 s, that is
    // 3723000 ms, and 0:00:05 is 5000 ms.
    QTest::newRow("sort, reverse, format, budgets")
        << QStringList{"--report", "--sort",  "time",          "--reverse", "--format", "json",
                       "--budget", "1:02:03", "--file-budget", "0:00:05",   "a"}
        << QStringLiteral("report 4 42350 90 time 1 json 3723000 5000 %1/a").arg(cwd);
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
    // After "--", a leading dash is a path, made absolute like any other.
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
    // The program name comes first, as argv[0] does, and each argument goes in as UTF-8 bytes.
    QList<QByteArray> raw{"ladeuhr"};
    for (const QString& argument : arguments)
        raw.append(argument.toUtf8());
    const CommandLine result = parseCommandLine(raw);
    QString summary;
    QStringList paths;
    for (const QByteArray& path : result.paths)
        paths.append(QString::fromUtf8(path));
    const ReportSettings& r = result.report;
    // Prints a missing budget as "-" so that the summary keeps a fixed field count.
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
    case CommandLine::Mode::ListProfiles:
        summary = QStringLiteral("list-profiles");
        break;
    case CommandLine::Mode::Error:
        summary = QStringLiteral("error ") + result.error;
        break;
    case CommandLine::Mode::Report:
        // The fields follow the order listed in commandLine_data. The rate goes through
        // QString::arg(double), which writes large values with an exponent, as in 1.536e+06. The
        // format index picks from text, csv and json, the only formats these rows reach.
        summary = QStringLiteral("report %1 %2 %3 %4 %5 %6 %7 %8 ")
                      .arg(r.profile)
                      .arg(r.rateBitsPerSecond)
                      .arg(r.availability)
                      .arg(sortName(r.sort))
                      .arg(int(r.reverse))
                      .arg(QStringList{"text", "csv", "json"}[int(r.format)])
                      .arg(optional(r.budgetMs), optional(r.fileBudgetMs)) +
                  paths.join(QLatin1Char(' '));
        // The connection in bytes per second is the rate's eighth, in single precision.
        QCOMPARE(r.rateFactor, static_cast<float>(r.rateBitsPerSecond) / 8);
        break;
    }
    // A prefix match lets the error rows name only the start of their message.
    QVERIFY2(summary.startsWith(expected), qPrintable(summary));
}

void ReportTest::absolutePaths_data()
{
    // "@" stands for a temporary folder holding the current folder "w", a link "w/dl" to the
    // folder "elsewhere/deep", and a file "f.html" both in "w" and in "elsewhere", so that a
    // ".." read on the text instead of through the link names the wrong one.
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("relative") << QByteArray("site/a.html") << QByteArray("@/w/site/a.html");
    QTest::newRow("dot") << QByteArray(".") << QByteArray("@/w");
    QTest::newRow("dot-dot") << QByteArray("../x/./y/") << QByteArray("@/x/y");
    QTest::newRow("above the root") << QByteArray("/../../a") << QByteArray("/a");
    QTest::newRow("doubled separators") << QByteArray("/a//b///c") << QByteArray("/a/b/c");
    QTest::newRow("network path") << QByteArray("//server/share/web")
                                  << QByteArray("//server/share/web");
    QTest::newRow("three separators are local") << QByteArray("///a") << QByteArray("/a");
    QTest::newRow("bytes kept") << QByteArray("b\xff?.html") << QByteArray("@/w/b\xff?.html");
    QTest::newRow("dot-dot after a link")
        << QByteArray("dl/../f.html") << QByteArray("@/elsewhere/f.html");
    QTest::newRow("dot-dot inside a link's folder")
        << QByteArray("dl/sub/../../f.html") << QByteArray("@/elsewhere/f.html");
    QTest::newRow("link kept where no dot-dot follows")
        << QByteArray("dl/sub/../x.gif") << QByteArray("@/w/dl/x.gif");
    QTest::newRow("dot-dot after a missing folder")
        << QByteArray("gone/../f.html") << QByteArray("@/w/gone/../f.html");
    QTest::newRow("dot-dot after a file")
        << QByteArray("f.html/../f.html") << QByteArray("@/w/f.html/../f.html");
    QTest::newRow("dot-dot after a dangling link")
        << QByteArray("dangling/../f.html") << QByteArray("@/w/dangling/../f.html");
}

// Builds the tree described in the data and resolves `given` against its "w" folder. Each relative
// path with ".." is also checked on the file system.
void ReportTest::absolutePaths()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // The canonical path holds no links, so `root` can be put into expected paths that name no
    // link above the tree.
    const QByteArray root = bytes(QDir(dir.path()).canonicalPath());
    makeTree(QString::fromUtf8(root),
             {"w/f.html", "w/site/a.html", "elsewhere/f.html", "elsewhere/deep/sub/"});
    makeLink(QString::fromUtf8(root) + "/elsewhere/deep", QString::fromUtf8(root) + "/w/dl");
    makeLink(QString::fromUtf8(root) + "/nothing", QString::fromUtf8(root) + "/w/dangling");
    // A ".." after a link leaves the link's target, so "dl/.." is "elsewhere". Where the part
    // before ".." is missing, is a file, or is a dangling link, the text is kept as given, because
    // no folder exists to go back from.
    const QByteArray resolved = absolutePath(given, root + "/w");
    QCOMPARE(resolved, expected.replace('@', root));
    // What the file system finds under the text is what it finds under the given path.
    if (given.contains("..") && !given.startsWith('/')) {
        struct stat throughLinks;
        struct stat throughText;
        const QByteArray asGiven = root + "/w/" + given;
        const bool found = ::stat(asGiven.constData(), &throughLinks) == 0;
        // Both paths must either fail to resolve together or name the same inode. A text-only ".."
        // would land on w/f.html instead of elsewhere/f.html, and the inodes would differ.
        QCOMPARE(::stat(resolved.constData(), &throughText) == 0, found);
        if (found)
            QCOMPARE(throughText.st_ino, throughLinks.st_ino);
    }
}

// Each row gives the name's escape in the default mode and with ControlEscape::All. Both must
// decode back to the original bytes.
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
    // A backslash is doubled, so that text such as a literal "\xFF" in a name cannot be read back
    // as an escape.
    QTest::newRow("backslash") << QByteArray("a\\b") << QStringLiteral("a\\\\b")
                               << QStringLiteral("a\\\\b");
    QTest::newRow("looks like an escape")
        << QByteArray("a\\xFF") << QStringLiteral("a\\\\xFF") << QStringLiteral("a\\\\xFF");
    // Bytes that are not valid UTF-8 become \x with two upper-case hex digits, one per byte, in
    // both modes. This covers lone Latin-1 bytes, overlong forms, encoded surrogates and a
    // sequence cut off at the end.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.html") << QStringLiteral("caf\\xE9.html")
                                  << QStringLiteral("caf\\xE9.html");
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a\\xC0\\xAF")
                                    << QStringLiteral("a\\xC0\\xAF");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80")
                               << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("cut sequence at the end")
        << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82")
        << QStringLiteral("a\\xE2\\x82");
    // The default mode keeps control characters as they are. With ControlEscape::All, each one
    // becomes its UTF-8 bytes in \x form.
    QTest::newRow("newline and tab")
        << QByteArray("a\nb\tc") << QStringLiteral("a\nb\tc") << QStringLiteral("a\\x0Ab\\x09c");
    QTest::newRow("terminal colour")
        << QByteArray("\x1b[31mrot\x7f") << QStringLiteral("\x1b[31mrot\x7f")
        << QStringLiteral("\\x1B[31mrot\\x7F");
    // C1 controls, line and paragraph separators, and bidirectional overrides, isolates and marks
    // are all escaped as controls, each with one \x per UTF-8 byte.
    QTest::newRow("C1 next line") << QByteArray("a\xc2\x85"
                                                "b")
                                  << QStringLiteral("a\u0085b") << QStringLiteral("a\\xC2\\x85b");
    QTest::newRow("line separator")
        << QByteArray("a\xe2\x80\xa8"
                      "b")
        << QStringLiteral("a\u2028b") << QStringLiteral("a\\xE2\\x80\\xA8b");
    QTest::newRow("right-to-left override")
        << QByteArray("lmth.\xe2\x80\xae"
                      "exe")
        << QStringLiteral("lmth.\u202Eexe") << QStringLiteral("lmth.\\xE2\\x80\\xAEexe");
    QTest::newRow("bidi isolate and mark")
        << QByteArray("\xe2\x81\xa6"
                      "a\xe2\x80\x8f")
        << QStringLiteral("\u2066a\u200F") << QStringLiteral("\\xE2\\x81\\xA6a\\xE2\\x80\\x8F");
    // The no-break space, dash and per-mille sign are next to control ranges but stay as they are.
    QTest::newRow("letters next to the controls")
        << QByteArray("\xc2\xa0\xe2\x80\x94\xe2\x80\xb0") << QStringLiteral("\u00A0\u2014\u2030")
        << QStringLiteral("\u00A0\u2014\u2030");
}

// Checks both escape modes and their round trips. Unescaping needs no mode, so it must undo either
// form.
void ReportTest::nameEscape()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, escaped);
    QFETCH(QString, escapedWithControls);
    QCOMPARE(escapeName(name), escaped);
    QCOMPARE(escapeName(name, ControlEscape::All), escapedWithControls);
    // The round trip proves the escape loses no bytes, even for names that are not valid UTF-8.
    QCOMPARE(unescapeName(escaped), name);
    QCOMPARE(unescapeName(escapedWithControls), name);
    // Whatever the name, the escaped text is valid UTF-8 that reads back as itself.
    QVERIFY(QString::fromUtf8(escaped.toUtf8()) == escaped);
}

// Each name holds characters that could move the cursor, recolour or reorder terminal output, or
// break a line or record, if written raw.
void ReportTest::terminalControlsAreEscaped_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("terminal colour") << QByteArray("\x1b[31mrot\x1b[0m.html");
    QTest::newRow("C1 controls") << QByteArray("a\xc2\x85"
                                               "b\xc2\x9b"
                                               "31m.html");
    QTest::newRow("separators") << QByteArray("a\xe2\x80\xa8"
                                              "b\xe2\x80\xa9"
                                              ".html");
    QTest::newRow("right-to-left override") << QByteArray("lmth.\xe2\x80\xae"
                                                          "exe.html");
    QTest::newRow("line breaks and tab") << QByteArray("a\nb\r\nc\td.html");
    QTest::newRow("carriage return and bell") << QByteArray("gut\r\x07"
                                                            "b\x08.html");
}

// Writes one file with the hostile name. Each format's output then must hold no control character
// beyond those its own syntax needs, and must still lead back to the exact bytes of the name.
void ReportTest::terminalControlsAreEscaped()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    const QByteArray path = bytes(dir.path()) + '/' + name;
    writeFile(path, 4096);
    // The control characters in a document, except those that `kept` lists.
    const auto controls = [](const QByteArray& document, const QString& kept) {
        QString found;
        for (const QChar c : QString::fromUtf8(document)) {
            if (isControlCharacter(c.unicode()) && !kept.contains(c))
                found += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        return found;
    };

    // With a single file as the path, the row is named below the file's folder, so the text line
    // ends with two spaces and the escaped name.
    const RunResult text = runWith({}, {path});
    QCOMPARE(text.code, int(WithinBudget));
    QCOMPARE(controls(text.out, QStringLiteral("\n")), QString());
    // A single file is named below its folder.
    QVERIFY2(text.out.contains("  " + escapedNameBytes(name, ControlEscape::All) + '\n'),
             text.out.constData());

    // CSV keeps line breaks and tabs inside a quoted field and nothing else.
    const RunResult csv = runWith({"--format", "csv"}, {path});
    QCOMPARE(controls(csv.out, QStringLiteral("\r\n\t")), QString());
    // Two records are the header and the one file's row. Its first field is the escaped path.
    const std::optional<QList<QList<QByteArray>>> records = readCsv(csv.out);
    QVERIFY2(records && records->size() == 2, csv.out.constData());
    QCOMPARE(unescapeName(QString::fromUtf8(records->at(1).first())), name);

    const RunResult json = runWith({"--format", "json"}, {path});
    QCOMPARE(controls(json.out, QStringLiteral("\n")), QString());
    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value("rows").toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(unescapeName(rows[0].toObject().value("path").toString()), name);

    // The message about a path that is not there is for a terminal too.
    const RunResult missing = runWith({}, {path + ".fehlt"});
    QCOMPARE(missing.code, int(UsageOrUnreadable));
    QVERIFY(!missing.err.isEmpty());
    QCOMPARE(controls(missing.err, QStringLiteral("\n")), QString());
}

// Runs the report on the Fixture tree in JSON, CSV and text. The JSON rows serve as the reference:
// CSV must match them field by field in the same order, and the text must match their names and
// durations.
void ReportTest::formatsAgree()
{
    Fixture fixture;
    QList<QByteArray> expectedPaths;
    // Every format names the rows below the folder given.
    for (const auto& [name, size] : fixture.expected)
        expectedPaths.append(name);
    // Sorted only for the set comparison, since the report's own row order is checked against
    // JSON, not against this list.
    std::sort(expectedPaths.begin(), expectedPaths.end());

    // JSON, read by Qt's reader.
    const RunResult json = runWith({"--format", "json"}, {fixture.root});
    QCOMPARE(json.code, int(WithinBudget));
    QCOMPARE(json.err, QByteArray());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject top = document.object();
    // The document's format number is compared as given.
    QCOMPARE(top.value("format").toInt(), 4);
    const QJsonObject settings = top.value("settings").toObject();
    QCOMPARE(unescapeName(settings.value("root").toString()), fixture.root);
    QCOMPARE(settings.value("profile_name").toString(), QStringLiteral("Modem 56 kBit"));
    // 4764.375 equals the default 42350 bits per second divided by 8 and multiplied by 0.9.
    QCOMPARE(settings.value("speed_bytes_per_second").toDouble(), 4764.375);
    const QJsonArray jsonRows = top.value("rows").toArray();
    QList<QByteArray> jsonPaths;
    for (const QJsonValue& value : jsonRows)
        jsonPaths.append(unescapeName(value.toObject().value("path").toString()));
    QList<QByteArray> sortedJsonPaths = jsonPaths;
    std::sort(sortedJsonPaths.begin(), sortedJsonPaths.end());
    QCOMPARE(sortedJsonPaths, expectedPaths);

    const int index = int(jsonPaths.indexOf("index.html"));
    QVERIFY(index >= 0);
    const QJsonObject indexRow = jsonRows[index].toObject();
    QCOMPARE(indexRow.value("bytes").toInteger(), 100000);
    // 100000 bytes are 97.66 KiB, written with one decimal and a decimal comma. At 4764.375 bytes
    // per second they take 20.99 s, shown rounded as 0:00:21.
    QCOMPARE(indexRow.value("size_text").toString(), QStringLiteral("97,7 KB"));
    QCOMPARE(indexRow.value("date_text").toString(), QStringLiteral("05.03.2003 14:07:09"));
    QCOMPARE(indexRow.value("duration_text").toString(), QStringLiteral("0:00:21"));
    // Compared in single precision, because the rate factor is a float and the seconds come from
    // it.
    QCOMPARE(float(indexRow.value("seconds").toDouble()), 100000.0f / 4764.375f);
    QCOMPARE(QDateTime::fromString(indexRow.value("modified").toString(), Qt::ISODate),
             QDateTime(QDate(2003, 3, 5), QTime(14, 7, 9)));
    const QJsonObject totals = top.value("totals").toObject();
    QCOMPARE(totals.value("rows").toInt(), expectedPaths.size());
    // Folders add no bytes, so the total is the sum of the seven file sizes, 6192112.
    QCOMPARE(totals.value("bytes").toInteger(), 100000 + 1048576 + 1536 + 17500 + 24500 + 5000000);

    // CSV, read strictly; the same rows in the same order, the same figures.
    const RunResult csv = runWith({"--format", "csv"}, {fixture.root});
    QCOMPARE(csv.code, int(WithinBudget));
    const std::optional<QList<QList<QByteArray>>> records = readCsv(csv.out);
    QVERIFY2(records, csv.out.constData());
    // The header names ten columns. Only the first seven are compared with JSON fields below.
    QCOMPARE(records->first(),
             (QList<QByteArray>{"path", "bytes", "size_text", "modified", "date_text", "seconds",
                                "duration_text", "transfer_bytes", "encoding", "type"}));
    QCOMPARE(records->size(), jsonRows.size() + 1);
    // JSON row i is CSV record i + 1, after the header.
    for (qsizetype i = 0; i < jsonRows.size(); ++i) {
        const QList<QByteArray>& record = (*records)[i + 1];
        const QJsonObject row = jsonRows[i].toObject();
        QCOMPARE(record.size(), 10);
        QCOMPARE(unescapeName(QString::fromUtf8(record[0])), jsonPaths[i]);
        QCOMPARE(record[1].toLongLong(), row.value("bytes").toInteger());
        QCOMPARE(QString::fromUtf8(record[2]), row.value("size_text").toString());
        QCOMPARE(QString::fromUtf8(record[3]), row.value("modified").toString());
        QCOMPARE(QString::fromUtf8(record[4]), row.value("date_text").toString());
        QCOMPARE(record[5].toDouble(), row.value("seconds").toDouble());
        QCOMPARE(QString::fromUtf8(record[6]), row.value("duration_text").toString());
    }

    // Text: one line per row in the same order, the names in one column, the totals, and a
    // line per resource type present (document, stylesheet, image, folder) last.
    const RunResult text = runWith({}, {fixture.root});
    QCOMPARE(text.code, int(WithinBudget));
    const QStringList textLines = lines(text.out);
    // Three lines come before the rows, then one line per row, one total line, and one line for
    // each of the four resource types in the fixture.
    QCOMPARE(textLines.size(), 3 + jsonRows.size() + 1 + 4);
    // The names start where the third line's file-name heading does, so each row's name is read
    // from that column to the line's end.
    const qsizetype nameColumn = textLines[2].indexOf(QStringLiteral("Dateiname"));
    for (qsizetype i = 0; i < jsonRows.size(); ++i) {
        const QString& line = textLines[3 + i];
        QCOMPARE(unescapeName(line.mid(nameColumn)), jsonPaths[i]);
        QVERIFY(line.contains(jsonRows[i].toObject().value("duration_text").toString()));
    }
    // The report's own lines name KiB and MiB; JSON's "text" is the window's total with "MB".
    QCOMPARE(textLines[3 + jsonRows.size()],
             QStringLiteral("Gesamt: 0:21:40 für 5,9 MiB in 8 Dateien"));
    QCOMPARE(textLines.mid(3 + jsonRows.size() + 1),
             (QStringList{"Dokument: 0:00:30 für 140,2 KiB in 4 Dateien",
                          "Stylesheet: 0:00:00 für 0 Bytes in 1 Datei",
                          "Bild: 0:21:10 für 5,8 MiB in 2 Dateien",
                          "Ordner: 0:00:00 für 0 Bytes in 1 Ordner"}));
    QCOMPARE(totals.value("text").toString(), QStringLiteral("0:21:40 für 5,9 MB"));
}

// Each row gives options, the expected exit code, and the exact stderr lines. In those lines "%1"
// stands for the temporary folder.
void ReportTest::budgets_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");

    // index.html takes 20.99 s and shows 0:00:21; a.png 220.0868 s and shows 0:03:40; the two
    // files 241.0759 s, shown 0:04:01. A budget judges the exact time, never the text.
    QTest::newRow("none") << QStringList{} << int(WithinBudget) << QStringList{};
    // A budget with a fractional second: 0:03:40,087 is 220.087 s, not below the 220.0868 s that
    // a.png takes.
    QTest::newRow("file budget met at its exact time")
        << QStringList{"--file-budget", "0:03:40,087"} << int(WithinBudget) << QStringList{};
    // 220 s is below 220.0868 s, so the file is over. Its time is shown with milliseconds, because
    // the rounded 0:03:40 would look equal to the budget.
    QTest::newRow("a file over a budget that its text equals")
        << QStringList{"--file-budget", "0:03:40"} << int(OverBudget)
        << QStringList{
               "ladeuhr: Über dem Budget je Datei (0:03:40): 0:03:40,087 für 1 MiB %1/a.png",
               "ladeuhr: Gesamt: 0:04:01 für 1,1 MiB in 2 Dateien"};
    QTest::newRow("the total over a budget that its text equals")
        << QStringList{"--budget", "0:04:01"} << int(OverBudget)
        << QStringList{"ladeuhr: Über dem Gesamtbudget (0:04:01): 0:04:01,076; Gesamt: 0:04:01 "
                       "für 1,1 MiB in 2 Dateien"};
    QTest::newRow("file budget exceeded")
        << QStringList{"--file-budget", "0:00:21"} << int(OverBudget)
        << QStringList{"ladeuhr: Über dem Budget je Datei (0:00:21): 0:03:40 für 1 MiB %1/a.png",
                       "ladeuhr: Gesamt: 0:04:01 für 1,1 MiB in 2 Dateien"};
    QTest::newRow("total budget met at its exact time")
        << QStringList{"--budget", "0:04:01,076"} << int(WithinBudget) << QStringList{};
    QTest::newRow("both exceeded")
        << QStringList{"--budget", "0:04:00", "--file-budget", "0:00:20"} << int(OverBudget)
        << QStringList{"ladeuhr: Über dem Budget je Datei (0:00:20): 0:03:40 für 1 MiB %1/a.png",
                       "ladeuhr: Über dem Budget je Datei (0:00:20): 0:00:21 für 97,7 KiB "
                       "%1/index.html",
                       "ladeuhr: Über dem Gesamtbudget (0:04:00): Gesamt: 0:04:01 für 1,1 MiB in 2 "
                       "Dateien"};
    // At 100M bits per second, the 1148576 bytes take about a tenth of a second, under the
    // one-second budget.
    QTest::newRow("a faster connection") << QStringList{"--budget", "0:00:01", "--rate", "100M"}
                                         << int(WithinBudget) << QStringList{};
}

// Two files with no fixed time. Sorting by size in reverse puts a.png first, which fixes the order
// of the per-file messages.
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

// Each kind adds one hazard to a small site. The row gives the exit code and the single stderr
// line expected, where "%1" is the temporary folder.
void ReportTest::hostileTrees_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A FIFO and a link loop are listed as rows without being read, so neither is a problem.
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
    // A path holding "?" is refused with a message of its own, instead of being read.
    QTest::newRow("question mark")
        << "question" << int(UsageOrUnreadable)
        << "ladeuhr: Der Verzeichnisname '%1/wo?.html'\nenthält ungültige Zeichen und wird daher "
           "nicht berücksichtigt.";
}

// Builds site with index.html and sub, adds the hazard for this kind, runs the JSON report, and
// checks the exit code, stderr, the row list and the problem count.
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
    // The missing and question cases give a second path outside site, which moves the common root
    // up to `base`.
    QList<QByteArray> paths{site};
    // Rows beside index.html, sub and the tree's own entry for the case.
    QList<QByteArray> extraRows;
    if (kind == QLatin1String("fifo")) {
        // Opening it for reading would block for ever: the run ending proves it was not.
        QCOMPARE(::mkfifo((site + "/sub/pipe").constData(), 0644), 0);
        extraRows.append(site + "/sub/pipe");
    } else if (kind == QLatin1String("loop")) {
        // The link points back to site, so following it would loop. It appears as a row of its
        // own.
        QCOMPARE(::symlink("..", (site + "/sub/zurueck").constData()), 0);
        extraRows.append(site + "/sub/zurueck");
    } else if (kind == QLatin1String("missing")) {
        paths.append(base + "/fehlt");
    } else if (kind == QLatin1String("dangling")) {
        // The link's target does not exist, so reading through it fails, yet the link is still a
        // row.
        QCOMPARE(::symlink("nirgends", (site + "/tot").constData()), 0);
        extraRows.append(site + "/tot");
    } else if (kind == QLatin1String("unreadable")) {
        // Root reads every folder: the case runs as an ordinary user.
        if (::geteuid() == 0) {
            QByteArray output;
            // Runs this one row again as an unprivileged user and passes or fails with that run.
            QVERIFY2(passesUnprivileged(QStringLiteral("hostileTrees:unreadable folder"), output),
                     output.constData());
            return;
        }
        QVERIFY(QDir().mkpath(QFile::decodeName(site + "/zu")));
        writeFile(site + "/zu/geheim.html", 10);
        // Mode 0 leaves even listing the folder to no one but root. The folder is still a row, and
        // geheim.html is not.
        QCOMPARE(::chmod((site + "/zu").constData(), 0), 0);
        extraRows.append(site + "/zu");
    } else if (kind == QLatin1String("question")) {
        writeFile(base + "/wo?.html", 10);
        paths.append(base + "/wo?.html");
    }

    // The permissions are given back before any QCOMPARE can return early, so the temporary folder
    // can be removed. In the other cases the folder does not exist and the chmod just fails.
    const RunResult result = runWith({"--format", "json"}, paths);
    ::chmod((site + "/zu").constData(), 0755);
    QCOMPARE(result.code, code);
    QCOMPARE(QString::fromUtf8(result.err).trimmed(),
             QString(message).replace(QStringLiteral("%1"), dir.path()));
    // The rest is still reported, and the document is whole.
    const QJsonDocument document = QJsonDocument::fromJson(result.out);
    QVERIFY(document.isObject());
    // The rows are named below the folder that holds every path given.
    const QByteArray root =
        unescapeName(document.object().value("settings").toObject().value("root").toString());
    // The root is the common folder of all paths given: site itself, or base when a second path
    // sits beside it.
    QVERIFY(site == root || site.startsWith(root + '/'));
    QList<QByteArray> rows;
    // Rows are joined back onto the root so they can be compared with absolute expected paths. The
    // comparison with a sorted list requires the rows in path order under the default sort.
    for (const QJsonValue& row : document.object().value("rows").toArray())
        rows.append(root + '/' + unescapeName(row.toObject().value("path").toString()));
    QList<QByteArray> expected = QList<QByteArray>{site + "/index.html", site + "/sub"} + extraRows;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rows, expected);
    // Every case with a message records exactly one problem in the document, and the clean cases
    // record none.
    QCOMPARE(document.object().value("problems").toArray().size(), message.isEmpty() ? 0 : 1);
}

// Each row gives options, whether a dangling link is added, the exit code, how many files are over
// the file budget, and whether the total is over.
void ReportTest::ciFormats_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("filesOver");
    QTest::addColumn<bool>("totalOver");

    // At 4764,375 bytes per second: 250000 bytes take 0:00:52, 120000 0:00:25 (25.19 s, over a
    // budget of 0:00:25 although shown as it), 64000 0:00:13, 30000 0:00:06; the rest at most
    // 0:00:02, the total 0:01:41 or 0:01:42 (as large as the file system makes its folders).
    QTest::newRow("no budget") << QStringList{} << false << int(WithinBudget) << 0 << false;
    // Against 10 s, the files of 52, 25 and 13 s are over, which makes 3.
    QTest::newRow("file budget") << QStringList{"--file-budget", "0:00:10"} << false
                                 << int(OverBudget) << 3 << false;
    // Against 25 s, only 52 s and 25.19 s are over, which makes 2. The total of about 1:41 exceeds
    // 1:30.
    QTest::newRow("both budgets") << QStringList{"--file-budget", "0:00:25", "--budget", "0:01:30"}
                                  << false << int(OverBudget) << 2 << true;
    // The total is under 1:50, but the unreadable link sets the exit code to UsageOrUnreadable.
    QTest::newRow("total budget met, a dangling link")
        << QStringList{"--budget", "0:01:50"} << true << int(UsageOrUnreadable) << 0 << false;
    // Times of a few microseconds, which a shortest number text would write with an exponent;
    // the three largest files take a microsecond or more, and so are over a budget of nothing.
    QTest::newRow("a very fast connection")
        << QStringList{"--rate", "1000G", "--file-budget", "0:00:00"} << false << int(OverBudget)
        << 3 << false;
}

// JUnit and GitHub read back by their readers agree with the JSON document row by row, name by
// name, and with the messages on stderr.
void ReportTest::ciFormats()
{
    // Runs the same tree in JSON, JUnit and GitHub formats and reads each back. Every per-file
    // failure, total failure and warning must appear in each format, with the same text as on
    // stderr.
    QFETCH(QStringList, options);
    QFETCH(bool, dangling);
    QFETCH(int, code);
    QFETCH(int, filesOver);
    QFETCH(bool, totalOver);
    HostileSite site;
    if (dangling)
        QCOMPARE(::symlink("nirgends", (site.root + "/tot.js").constData()), 0);
    // Paths for CI tools count from the current folder.
    const QString previousFolder = QDir::currentPath();
    // The CI formats name files relative to the current folder, so all three runs start in
    // site.base.
    QVERIFY(QDir::setCurrent(site.base));
    const RunResult json = runWith(options + QStringList{"--format", "json"}, {site.root});
    const RunResult junit = runWith(options + QStringList{"--format", "junit"}, {site.root});
    const RunResult github = runWith(options + QStringList{"--format", "github"}, {site.root});
    // The folder is restored before any check, so a failing check cannot leave later tests in
    // site.base.
    QVERIFY(QDir::setCurrent(previousFolder));
    QCOMPARE(junit.code, code);
    QCOMPARE(github.code, code);
    // The format changes only stdout. stderr is the same for all three runs.
    QCOMPARE(junit.err, json.err);
    QCOMPARE(github.err, json.err);
    const QStringList errorLines = lines(json.err);

    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value("rows").toArray();
    // The JSON rows are one per file in the site, two more, and the dangling link when there is
    // one.
    QCOMPARE(rows.size(), site.files.size() + 2 + (dangling ? 1 : 0));
    QString error;
    const QList<JunitSuite> suites = readJunit(junit.out, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(suites.size(), 1);
    const JunitSuite& suite = suites.first();
    // Each row becomes a testcase in the JSON order, followed by one more case for the total.
    QCOMPARE(suite.cases.size(), rows.size() + 1);
    QCOMPARE(suite.attributes.value("tests").toInt(), rows.size() + 1);
    // failures counts per-file overruns plus the total, and errors counts unreadable entries.
    QCOMPARE(suite.attributes.value("failures").toInt(), filesOver + (totalOver ? 1 : 0));
    QCOMPARE(suite.attributes.value("errors").toInt(), dangling ? 1 : 0);

    // Prefixing this to a JUnit name or GitHub file path gives the absolute path, the same key the
    // JSON rows produce.
    const QByteArray prefix = bytes(site.base) + '/';
    std::map<QByteArray, QByteArray> junitFailures;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        // JSON names the row below the folder given, JUnit below the current folder.
        const QByteArray path = site.root + '/' + unescapeName(row.value("path").toString());
        const JunitCase& testCase = suite.cases[i];
        // The testcase name is the path relative to the current folder. classname is the folder
        // part of that path, without its trailing slash.
        QCOMPARE(prefix + unescapeName(testCase.name), path);
        QCOMPARE(unescapeName(testCase.classname),
                 path.mid(prefix.size(), path.lastIndexOf('/') - prefix.size()));
        QCOMPARE(testCase.time, row.value("seconds").toDouble());
        // A row whose bytes are null is the one that could not be read, and only it carries an
        // error.
        QCOMPARE(testCase.errors.size(), row.value("bytes").isNull() ? 1 : 0);
        for (const QString& failure : testCase.failures) {
            QVERIFY2(errorLines.contains(QStringLiteral("ladeuhr: ") + failure + QLatin1Char(' ') +
                                         escapeName(path, ControlEscape::All)),
                     qPrintable(failure));
            // Each failure message, followed by the escaped absolute path, must match a stderr
            // line. It is kept by path for the GitHub comparison.
            junitFailures[path] = failure.toUtf8();
        }
    }
    QCOMPARE(int(junitFailures.size()), filesOver);
    const JunitCase& total = suite.cases.last();
    QCOMPARE(total.name, QStringLiteral("Gesamt"));
    QCOMPARE(total.failures.size(), totalOver ? 1 : 0);
    if (totalOver)
        QVERIFY(errorLines.contains(QStringLiteral("ladeuhr: ") + total.failures.first()));

    // Every GitHub line names the same file with the same message as JUnit's failure.
    std::map<QByteArray, QByteArray> githubErrors;
    int totalErrors = 0;
    int warnings = 0;
    // Each nonempty line must be a complete command. A warning must match a stderr line, an error
    // with a file is a file overrun, and an error without a file is the total.
    for (const QByteArray& line : github.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const std::optional<GithubCommand> command = readGithubLine(line);
        QVERIFY2(command, line.constData());
        // Every command carries the same title property.
        QCOMPARE(command->properties.at(QStringLiteral("title")), QByteArray("Ladeuhr"));
        if (command->command == QLatin1String("warning")) {
            ++warnings;
            QVERIFY(errorLines.contains(QStringLiteral("ladeuhr: ") +
                                        QString::fromUtf8(command->message)));
            continue;
        }
        const auto file = command->properties.find(QStringLiteral("file"));
        // Only the total's error has no file property. Its message must equal the total case's
        // failure, or be empty when there is none.
        if (file == command->properties.end()) {
            ++totalErrors;
            QCOMPARE(QString::fromUtf8(command->message), total.failures.value(0));
            continue;
        }
        // File paths are decoded from the property escape, then the name escape, then made
        // absolute. This gives the same keys as junitFailures.
        githubErrors[prefix + unescapeName(QString::fromUtf8(file->second))] = command->message;
    }
    QCOMPARE(githubErrors, junitFailures);
    QCOMPARE(totalErrors, totalOver ? 1 : 0);
    QCOMPARE(warnings, dangling ? 1 : 0);

    // Valid against the JUnit layout that CI servers share.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QSKIP("xmllint is not installed (./test installs libxml2-utils)");
    // xmllint validates a file on disk, so the JUnit output is written into a temporary folder
    // first.
    QTemporaryDir folder;
    QFile document(folder.filePath(QStringLiteral("junit.xml")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(junit.out);
    document.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QStringLiteral(LADEUHR_JUNIT_SCHEMA), document.fileName()});
    // Waits up to 60 s for the validation.
    QVERIFY(xmllint.waitForFinished(60000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

// The GitHub format appends its Markdown to the step summary, with every name as text; a path
// that is no regular file is left alone with a message instead of a hang.
void ReportTest::stepSummary()
{
    // Runs the GitHub format with a step summary file and checks the appended Markdown. It then
    // checks that a FIFO given as the summary is refused and the run does not hang.
    HostileSite site;
    const QByteArray summary = bytes(site.base) + "/summary.md";
    QFile before(QFile::decodeName(summary));
    QVERIFY(before.open(QIODevice::WriteOnly));
    // Existing content must survive, which shows the summary is appended rather than overwritten.
    before.write("vorher\n");
    before.close();
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(site.base));
    // The third argument names the summary file for this run. A total budget of 0:01:00 is
    // exceeded by the site's 1:41 or 1:42.
    const RunResult result =
        runWith({"--format", "github", "--budget", "0:01:00"}, {site.root}, summary);
    QVERIFY(QDir::setCurrent(previousFolder));
    QCOMPARE(result.code, int(OverBudget));
    QFile after(QFile::decodeName(summary));
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray markdown = after.readAll();
    QVERIFY2(markdown.startsWith("vorher\n## Ladeuhr: Ladezeiten\n"), markdown.constData());
    // The total row shows the budget and an actual time starting with 0:01:4, covering both totals
    // the file system can produce.
    QVERIFY(markdown.contains("| Gesamtbudget | 0:01:00 | 0:01:4"));
    QVERIFY(markdown.contains(" | ❌ überschritten |\n"));
    // The slowest file first, ten rows at most, named below the folder given; markup and table
    // bars stay text.
    QList<QByteArray> tableLines;
    const QByteArray slowest = markdown.mid(markdown.indexOf("### Die langsamsten Dateien"));
    // Drops the heading line and the three lines after it, then keeps the lines that start with a
    // table bar.
    for (const QByteArray& line : slowest.split('\n').mid(4)) {
        if (line.startsWith("| "))
            tableLines.append(line);
    }
    // The eight files, and the two folders where the file system gives folders a size.
    QVERIFY2(tableLines.size() >= 8 && tableLines.size() <= 10, markdown.constData());
    // The largest file, 250000 bytes, is 244.1 KiB and takes 0:00:52 at the default rate, so it
    // leads. Markdown characters in its name are escaped with backslashes.
    QCOMPARE(tableLines.first(), QByteArray("| prozent\\%0A\\%25\\.png | 244,1 KiB | 0:00:52 |"));
    QVERIFY(markdown.contains("| &lt;i&gt;fett&lt;i&gt;&amp;amp\\;&lt;img src\\=x&gt;\\.html | "));
    QVERIFY(markdown.contains("| zeile\\\\x0Azwei\\\\x0D\\.css | "));

    // Opening a FIFO for writing would wait for a reader. The run must instead refuse the summary
    // with an exit code and a message.
    const QByteArray fifo = bytes(site.base) + "/fifo";
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    const RunResult toFifo = runWith({"--format", "github"}, {site.root}, fifo);
    QCOMPARE(toFifo.code, int(UsageOrUnreadable));
    QVERIFY2(toFifo.err.contains("Die Zusammenfassung"), toFifo.err.constData());
}

// Runs the tests with a QCoreApplication, with no GUI application. The moc output included below
// supplies the Q_OBJECT code for the class defined in this file.
QTEST_GUILESS_MAIN(ReportTest)
#include "tst_report.moc"
