// The options of a report run from one table: the config file beside the command line, its
// schema, and several formats written from one measurement.

#include "file_tree_support.h"
#include "report_run_support.h"

#include "core/budget/budget_file.h"
#include "core/transfer/stream_compressor.h"
#include "report/command_line.h"
#include "report/report_options.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The arguments of `ladeuhr --report OPTIONS PATH`, with "DIR" standing for the test's folder.
QList<QByteArray> arguments(const QStringList& options, const QString& dir)
{
    // The list starts with the program name and --report, so every call goes down the report path.
    // Each option is taken by value, so replacing "DIR" changes only the copy and leaves the
    // caller's list as it was.
    QList<QByteArray> result{"ladeuhr", "--report"};
    for (QString option : options)
        result.append(option.replace(QStringLiteral("DIR"), dir).toUtf8());
    return result;
}

// An unopenable file yields the marker "(fehlt)" rather than an empty array, so a missing report
// cannot compare equal to an empty standard output.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(fehlt)";
    return file.readAll();
}

// The folder a test runs in, for the config file that is read from there.
class CurrentFolder
{
public:
    // The current folder is process-wide. Relative paths such as "site" and the default config
    // file are resolved against it.
    explicit CurrentFolder(const QString& path)
        : previous_(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    // Restoring in the destructor also runs when a QVERIFY or QCOMPARE returns early, so later
    // tests start from the old folder.
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

// A site whose text files compress: one compressor stream each.
QString makeTextSite(const QString& parent)
{
    // Three text files come from variedText with distinct sizes and seeds, and the JPEG comes from
    // makeFile. severalOutputsFromOneMeasurement expects exactly three compressor starts, so
    // adding a text file here changes that count.
    const QString root = parent + QStringLiteral("/site");
    writeTextFile(root + QStringLiteral("/index.html"), variedText(40000, 1));
    writeTextFile(root + QStringLiteral("/css/main.css"), variedText(12000, 2));
    writeTextFile(root + QStringLiteral("/js/app.js"), variedText(30000, 3));
    makeFile(root + QStringLiteral("/img/photo.jpg"), 50000);
    return root;
}

} // namespace

// Each slot ending in _data fills rows for the slot of the same name, which QTest runs once per
// row.
class ConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLineOverConfig_data();
    void commandLineOverConfig();
    void badConfig_data();
    void badConfig();
    void defaultConfigAndNoConfig();
    void budgetFileErrorHasLineAndColumn();
    void schemaIsTheTable();
    void helpNamesEveryOption();
    void manualNamesEveryOption();
    void severalOutputsFromOneMeasurement();
    void outputFileFailures_data();
    void outputFileFailures();
};

// The "DIR" inside expected values is replaced by the temporary folder before comparing. In the
// first row the file's "1,5s" is expected to read back as budget=1500.
void ConfigTest::commandLineOverConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");

    // `expected` is "field=value" pairs read from the settings below.
    QTest::newRow("file alone")
        << QByteArray(R"({"$schema": "ladeuhrrc.schema.json", "profile": 2, "availability": 50,
        "compression": "gzip:5", "reverse": true, "budget": "1,5s"})")
        << QStringList{}
        << "profile=2 availability=50 level=5 reverse=1 "
           "budget=1500";
    // The file sets budget "0:00:09", but --budget 450ms wins and gives 450. The file's "csv"
    // format is untouched and reads as 1.
    QTest::newRow("command line wins")
        << QByteArray(R"({"profile": 2, "budget": "0:00:09", "format": "csv"})")
        << QStringList{"--budget", "450ms"} << "profile=2 budget=450 format=1";
    // A --profile on the command line drops the file's rate. Only the profile value is checked
    // here.
    QTest::newRow("profile replaces the file's rate")
        << QByteArray(R"({"rate": "1M"})") << QStringList{"--profile", "5"} << "profile=5";
    // --no-cache empties the file's cache folder, so "cache=" compares against an empty string.
    QTest::newRow("no-cache replaces the file's cache")
        << QByteArray(R"({"cache": "zwischen"})") << QStringList{"--no-cache"} << "cache=";
    // The config lies in DIR/conf, so "zwischen" becomes DIR/conf/zwischen and "../b.json" becomes
    // DIR/b.json. With a file output and no --format, standard output is expected off.
    QTest::newRow("relative paths from the file's folder")
        << QByteArray(R"({"cache": "zwischen", "budget-file": "../b.json",
            "output": ["json=out/r.json"]})")
        << QStringList{}
        << "cache=DIR/conf/zwischen budgetFile=DIR/b.json "
           "output=DIR/conf/out/r.json stdout=0";
    // The command line's single --output replaces both outputs from the file and resolves against
    // the current folder DIR. The added --format keeps standard output on.
    QTest::newRow("command line paths from the current folder")
        << QByteArray(R"({"output": ["json=r.json", "csv=r.csv"]})")
        << QStringList{"--output", "html=h.html", "--format", "text"}
        << "output=DIR/h.html outputs=1 stdout=1";
    // Plain JSON numbers are accepted for rtt, size-budget and rate. With a rate given, the
    // profile is expected to read 0.
    QTest::newRow("numbers as numbers")
        << QByteArray(R"({"rtt": 40, "size-budget": 150000, "rate": 64000})") << QStringList{}
        << "rtt=40 sizeBudget=150000 profile=0";
}

// The config sits one level down in DIR/conf, which lets the relative-path rows tell the file's
// folder from the current folder.
void ConfigTest::commandLineOverConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeFile(dir.path() + QStringLiteral("/site/a.html"), 10);
    writeTextFile(dir.path() + QStringLiteral("/conf/l.json"), config);
    const CurrentFolder current(dir.path());
    // The order is --config, then the row's options, then the site, which is resolved from the
    // current folder set just above.
    const CommandLine line = parseCommandLine(arguments(
        QStringList{"--config", "DIR/conf/l.json"} + options + QStringList{"site"}, dir.path()));
    QVERIFY2(line.mode == CommandLine::Mode::Report, qPrintable(line.error));
    const ReportSettings& s = line.report;
    // An unknown field name fails the row, so a misspelt pair in the data cannot pass silently.
    for (const QString& pair : expected.split(QLatin1Char(' '))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        // section(1) keeps everything after the first '=', so "cache=" yields an empty value.
        const QString want = pair.section(QLatin1Char('='), 1).replace("DIR", dir.path());
        QString got;
        // Optional budgets read as -1 when unset. That lets a row tell "no budget" apart from a
        // budget of 0.
        if (name == "profile")
            got = QString::number(s.profile);
        else if (name == "availability")
            got = QString::number(s.availability);
        else if (name == "level")
            got = QString::number(s.compression.level);
        else if (name == "reverse")
            got = QString::number(s.reverse);
        else if (name == "budget")
            got = QString::number(s.budgetMs.value_or(-1));
        else if (name == "sizeBudget")
            got = QString::number(s.sizeBudgetBytes.value_or(-1));
        else if (name == "rtt")
            got = QString::number(s.roundTripMs);
        else if (name == "format")
            got = QString::number(int(s.format));
        else if (name == "cache")
            got = QString::fromUtf8(s.cacheFolder);
        else if (name == "budgetFile")
            got = QString::fromUtf8(s.budgetFile);
        else if (name == "output")
            got = s.outputs.isEmpty() ? QString() : QString::fromUtf8(s.outputs.first().path);
        else if (name == "outputs")
            got = QString::number(s.outputs.size());
        else if (name == "stdout")
            got = QString::number(s.standardOutput);
        else
            QFAIL(qPrintable(name));
        // Both sides carry the name, so a failing comparison shows which field differed.
        QCOMPARE(name + '=' + got, name + '=' + want);
    }
}

// The expected messages are prefixes only, because badConfig checks them with startsWith and
// further detail may follow.
void ConfigTest::badConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown key") << QByteArray(R"({"budgett": "1s"})")
                                 << "DIR/l.json: Den Schlüssel \"budgett\" gibt es nicht";
    // Command-line modes are rejected as keys just like misspellings.
    QTest::newRow("a mode is no key") << QByteArray(R"({"report": true})")
                                      << "DIR/l.json: Den Schlüssel \"report\" gibt es nicht";
    QTest::newRow("flag as text")
        << QByteArray(R"({"reverse": "ja"})")
        << "DIR/l.json: Der Schlüssel \"reverse\" braucht true oder false.";
    QTest::newRow("list as text") << QByteArray(R"({"page": "index.html"})")
                                  << "DIR/l.json: Der Schlüssel \"page\" braucht eine Liste, jeder "
                                     "Eintrag eine Zeichenkette.";
    QTest::newRow("number for a duration")
        << QByteArray(R"({"budget": 5})")
        << "DIR/l.json: Der Schlüssel \"budget\" braucht eine Zeichenkette.";
    // When a value is rejected after its type check, the message adds the key in front of the
    // value's own error.
    QTest::newRow("bad value names the key")
        << QByteArray(R"({"profile": 13})")
        << "DIR/l.json: Schlüssel \"profile\": Das Profil 13 gibt es nicht";
    // The comma is missing before "format"; "größe" before it has two characters of two
    // bytes each, which count once.
    QTest::newRow("syntax error with line and column")
        << QByteArray("{\n  \"größe\": 1 \"format\": \"json\"\n}")
        << "DIR/l.json: kein gültiges JSON (Zeile 2, Spalte 14: ein Komma oder } fehlt).";
    // Qt calls this a missing object; what an editor's user must add or remove is a key.
    QTest::newRow("comma before the closing brace")
        << QByteArray(R"({"budget": "0:00:05",})")
        << "DIR/l.json: kein gültiges JSON (Zeile 1, Spalte 22: nach dem Komma fehlt ein "
           "Schlüssel in Anführungszeichen).";
    // A valid JSON document that is not an object, here an empty array, is still refused.
    QTest::newRow("not an object")
        << QByteArray("[]") << "DIR/l.json: Die Einstellungsdatei ist kein JSON-Objekt";
}

// The config lies directly in DIR and the site is given as an absolute path, so the current folder
// is left alone here.
void ConfigTest::badConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, error);
    QTemporaryDir dir;
    makeFile(dir.path() + QStringLiteral("/site/a.html"), 10);
    writeTextFile(dir.path() + QStringLiteral("/l.json"), config);
    const CommandLine line =
        parseCommandLine(arguments({"--config", "DIR/l.json", "DIR/site"}, dir.path()));
    QCOMPARE(line.mode, CommandLine::Mode::Error);
    // The expected message is turned into an absolute path before the prefix check. The actual
    // error is printed on failure.
    QVERIFY2(line.error.startsWith(error.replace("DIR", dir.path())), qPrintable(line.error));
    // The usage lines say nothing about a file's keys: the message stands alone.
    QVERIFY(!line.usageHelps);
}

// A .ladeuhrrc.json in the current folder is read without any --config option.
void ConfigTest::defaultConfigAndNoConfig()
{
    QTemporaryDir dir;
    makeFile(dir.path() + QStringLiteral("/site/a.html"), 10);
    writeTextFile(dir.path() + QStringLiteral("/.ladeuhrrc.json"), R"({"profile": 7})");
    const CurrentFolder current(dir.path());
    CommandLine line = parseCommandLine(arguments({"site"}, dir.path()));
    QVERIFY2(line.mode == CommandLine::Mode::Report, qPrintable(line.error));
    QCOMPARE(line.report.profile, 7);
    // --no-config skips the default file, and the profile falls back to 4.
    line = parseCommandLine(arguments({"--no-config", "site"}, dir.path()));
    QCOMPARE(line.report.profile, 4);
    // Without --report the window opens, and a config file there has no say.
    writeTextFile(dir.path() + QStringLiteral("/.ladeuhrrc.json"), "{kaputt");
    // This call builds its own argument list without --report. The broken file must then not be
    // parsed at all.
    line = parseCommandLine({"ladeuhr", "site"});
    QCOMPARE(line.mode, CommandLine::Mode::Window);
    line = parseCommandLine(arguments({"site"}, dir.path()));
    QCOMPARE(line.mode, CommandLine::Mode::Error);
    QVERIFY2(line.error.contains("Zeile 1, Spalte 2"), qPrintable(line.error));
}

void ConfigTest::budgetFileErrorHasLineAndColumn()
{
    const std::variant<BudgetList, QString> parsed =
        parseBudgets("[\n  {\"path\": \"/*\",\n   \"timings\" []}\n]");
    QCOMPARE(std::get<QString>(parsed),
             QStringLiteral("Die Budgetdatei ist kein gültiges JSON (Zeile 3, Spalte 14: nach "
                            "dem Schlüssel fehlt der Doppelpunkt)."));
}

void ConfigTest::schemaIsTheTable()
{
    QFile file(QStringLiteral(LADEUHR_CONFIG_SCHEMA));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An unreadable or invalid schema file gives an empty object from a null document. The
    // comparison then fails instead of crashing.
    const QJsonObject documented = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject made = configSchema();
    // On a difference, the schema to check in:
    if (documented != made)
        qWarning("%s", QJsonDocument(made).toJson().constData());
    QCOMPARE(documented, made);
}

// helpText is searched for every option in reportOptions.
void ConfigTest::helpNamesEveryOption()
{
    const QString help = helpText();
    // The table's texts are wrapped by hand; a line of a terminal's width would break anyway.
    const QString table = optionHelp({OptionScope::Mode, OptionScope::Start, OptionScope::Report,
                                      OptionScope::Pages, OptionScope::WithPages});
    // The limit applies to the option table's lines only, not to the rest of the help text.
    for (const QString& line : table.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // The name must be followed by a space or a line end, so an option that is only a prefix of a
    // longer one does not count as named.
    for (const ReportOption& option : reportOptions())
        QVERIFY2(help.contains(QStringLiteral("--") + option.name + QLatin1Char(' ')) ||
                     help.contains(QStringLiteral("--") + option.name + QLatin1Char('\n')),
                 qPrintable(option.name));
}

// The man page's path is fixed at build time through LADEUHR_MAN_PAGE.
void ConfigTest::manualNamesEveryOption()
{
    QFile file(QStringLiteral(LADEUHR_MAN_PAGE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(file.readAll());
    for (const ReportOption& option : reportOptions()) {
        // Each is the heading of its own paragraph, where roff spells every hyphen \-.
        const QString name = QRegularExpression::escape(
            QStringLiteral("--%1").arg(option.name).replace(QLatin1Char('-'), "\\-"));
        // The pattern matches a line starting with .B, .BI or .BR, then optionally any words
        // ending in a space, then the name, then a space or the line's end. For example,
        // "--no-cache" is looked for as "\-\-no\-cache".
        const QRegularExpression heading(QStringLiteral("^\\.B[IR]? (.* )?%1( |$)").arg(name),
                                         QRegularExpression::MultilineOption);
        QVERIFY2(heading.match(manual).hasMatch(), qPrintable(option.name));
    }
}

// One run with three file outputs must measure once and write what three separate --format runs
// would print.
void ConfigTest::severalOutputsFromOneMeasurement()
{
    QTemporaryDir dir;
    const QString site = makeTextSite(dir.path());
    const QStringList measure{"--compression", "gzip:6", "--no-cache", "--budget", "0:00:01"};
    const QStringList formats{"json", "csv", "html"};
    QStringList outputs;
    for (const QString& format : formats)
        outputs << "--output" << QStringLiteral("%1=%2/bericht.%1").arg(format, dir.path());

    // startedCount is process-wide, so only the difference across this run is checked.
    const qint64 before = StreamCompressor::startedCount();
    const RunResult together = runWith(measure + outputs, {bytes(site)});
    // The three text files, each compressed once for all three formats.
    QCOMPARE(StreamCompressor::startedCount() - before, 3);
    // The budget of one second is expected to be exceeded, which gives exit code 1 and the message
    // on standard error. With file outputs only, nothing goes to standard output.
    QCOMPARE(together.code, 1);
    QCOMPARE(together.out, QByteArray());
    QVERIFY(together.err.contains("Über dem Gesamtbudget"));
    for (const QString& format : formats) {
        // Each single-format run must match the exit code and the file the combined run wrote.
        const RunResult alone = runWith(measure + QStringList{"--format", format}, {bytes(site)});
        QCOMPARE(alone.code, together.code);
        QCOMPARE(fileContent(QStringLiteral("%1/bericht.%2").arg(dir.path(), format)), alone.out);
    }
    // Asked for with --format as well, standard output gets its document too.
    const RunResult both =
        runWith(measure + QStringList{"--format", "csv"} + outputs.mid(0, 2), {bytes(site)});
    QCOMPARE(both.out, fileContent(dir.path() + QStringLiteral("/bericht.csv")));
}

// An empty error marks a row where the run must succeed and the target must be replaced.
void ConfigTest::outputFileFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("folder") << "folder"
                            << "ladeuhr: 'NAME' ist ein Ordner; --output braucht eine Datei.";
    QTest::newRow("FIFO")
        << "fifo"
        << "ladeuhr: 'NAME' ist keine gewöhnliche Datei und wird nicht überschrieben.";
    QTest::newRow("missing folder")
        << "missing"
        << "ladeuhr: Die Datei 'NAME' konnte nicht geschrieben werden: ihr Ordner fehlt.";
    QTest::newRow("link replaced, not followed") << "link"
                                                 << "";
    QTest::newRow("old report replaced whole") << "old"
                                               << "";
}

// Each row prepares the JSON target in one way. The CSV output beside it must be written in every
// case.
void ConfigTest::outputFileFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString site = makeTextSite(dir.path());
    QString name = dir.path() + QStringLiteral("/bericht.json");
    // The victim file must keep its content even when the target is a link to it.
    const QString victim = dir.path() + QStringLiteral("/fremd.txt");
    writeTextFile(victim, "nicht anfassen");
    // The final else branch is the "old" row: a 100000-byte file that the new report must replace
    // in full.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(name));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    else if (kind == "missing")
        name = dir.path() + QStringLiteral("/fehlt/bericht.json");
    else if (kind == "link")
        makeLink(victim, name);
    else
        writeTextFile(name, QByteArray(100000, 'x'));

    // The other file is written whatever becomes of this one.
    const QString other = dir.path() + QStringLiteral("/bericht.csv");
    const RunResult run = runWith(
        {"--no-cache", "--output", "json=" + name, "--output", "csv=" + other}, {bytes(site)});
    // A CSV file starting with its header line shows the second output was written despite any
    // failure on the first.
    QVERIFY(fileContent(other).startsWith("path,bytes"));
    QCOMPARE(fileContent(victim), QByteArray("nicht anfassen"));
    // No new file is left behind beside it.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
                 .filter(".bericht")
                 .size(),
             0);
    // In the success rows the target must no longer be a symlink and must parse as a JSON object.
    // That parse also shows none of the old filler bytes remain.
    if (error.isEmpty()) {
        QCOMPARE(run.code, 0);
        QVERIFY(!QFileInfo(name).isSymLink());
        const QJsonDocument json = QJsonDocument::fromJson(fileContent(name));
        QVERIFY(json.isObject());
        QCOMPARE(run.err, QByteArray());
    } else {
        // Failures end with exit code 2 and exactly one message line, with NAME replaced by the
        // target's path.
        QCOMPARE(run.code, 2);
        QCOMPARE(QString::fromUtf8(run.err), error.replace("NAME", name) + '\n');
    }
}

// The test runs without a GUI application. The moc include is needed because ConfigTest is
// declared in this source file with Q_OBJECT.
QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
