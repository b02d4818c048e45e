// Outside text in every output: a file name and a budget file's path and keys that hold
// controls and the separators of each format come out escaped, and no raw control byte reaches
// standard output, standard error or the step summary. The step summary is written only into a
// regular file that is there. Links only the core.

#include "file_tree_support.h"
#include "report/report.h"
#include "report_run_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An ESC that would colour a terminal, a line break that would start a workflow command of its
// own, and the separators of CSV, GitHub's properties, Markdown tables and markup.
const QByteArray hostileName = "x\x1b\r\n%:,<&|]y.png";
const QByteArray hostilePath = "/p\x1b\r\n%:,<&|]*";

// The first control byte in `text` that `allowed` does not hold, or 0.
char rawControl(const QByteArray& text, const QByteArray& allowed)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && !allowed.contains(c))
            return c;
    }
    return 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportEscapesTest : public QObject
{
    Q_OBJECT

private slots:
    void outsideText_data();
    void outsideText();
    void budgetFileKeys_data();
    void budgetFileKeys();
    void stepSummaryTarget_data();
    void stepSummaryTarget();
    void stepSummaryUnwritable();
};

void ReportEscapesTest::outsideText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("name");    // how the file's name appears
    QTest::addColumn<QByteArray>("path");    // how the budget path appears
    QTest::addColumn<QByteArray>("allowed"); // the control bytes of the format's own layout

    const QByteArray name = "x\\x1B\\x0D\\x0A%:,<&|]y.png";
    const QByteArray path = "/p\\x1B\\x0D\\x0A%:,<&|]*";
    const QByteArray markupName = "x\\x1B\\x0D\\x0A%:,&lt;&amp;|]y.png";
    const QByteArray markupPath = "&quot;/p\\x1B\\x0D\\x0A%:,&lt;&amp;|]*&quot;";
    // Text and CSV show no problems: the budget path is named on standard error alone.
    QTest::newRow("text") << "text" << name << QByteArray() << QByteArray("\n");
    // A quoted CSV field carries the line breaks, which a CSV reader gives back.
    QTest::newRow("csv") << "csv" << QByteArray("\"x\\x1B\r\n%:,<&|]y.png\",") << QByteArray()
                         << QByteArray("\r\n");
    QTest::newRow("json") << "json" << QByteArray("x\\u001b\\r\\n%:,<&|]y.png")
                          << QByteArray("/p\\\\x1B\\\\x0D\\\\x0A%:,<&|]*") << QByteArray("\n");
    QTest::newRow("html") << "html" << markupName << markupPath << QByteArray("\n");
    QTest::newRow("junit") << "junit" << markupName << markupPath << QByteArray("\n");
    // Data escapes "%" and line breaks; a property ":" and "," too.
    QTest::newRow("github") << "github"
                            << QByteArray("x\\x1B\\x0D\\x0A%25%3A%2C<&|]y.png,title=Ladeuhr::")
                            << QByteArray("\"/p\\x1B\\x0D\\x0A%25:,<&|]*\"") << QByteArray("\n");
    // Markdown: every punctuation mark escaped, markup as references, so that a name neither
    // ends a table cell nor becomes a link.
    QTest::newRow("step summary")
        << "summary" << QByteArray("| x\\\\x1B\\\\x0D\\\\x0A\\%\\:\\,&lt;&amp;\\|\\]y\\.png |")
        << QByteArray("&quot;\\/p\\\\x1B\\\\x0D\\\\x0A\\%\\:\\,&lt;&amp;\\|\\]\\*&quot;")
        << QByteArray("\n");
}

void ReportEscapesTest::outsideText()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, allowed);
    QTemporaryDir dir;
    const QByteArray site = bytes(dir.path()) + "/site";
    QVERIFY(QDir().mkpath(QFile::decodeName(site)));
    const QByteArray file = site + '/' + hostileName;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, 5000), 0);
    ::close(fd);
    const QString budgetFile = writeTextFile(
        dir.filePath("budget.json"),
        R"([{"path": "/p\u001b\r\n%:,<&|]*", "resourceCounts": [{"resourceType": "total",
            "budget": 0}]}])");
    const QString summary = makeFile(dir.filePath("summary.md"), 0);

    const bool toSummary = format == QLatin1String("summary");
    const RunResult run = runWith({"--format", toSummary ? QStringLiteral("github") : format,
                                   "--file-size-budget", "0", "--budget-file", budgetFile},
                                  {site}, toSummary ? bytes(summary) : QByteArray());
    QCOMPARE(run.code, int(OverBudget));
    const QByteArray out = toSummary ? readAll(summary) : run.out;
    QVERIFY2(out.contains(name), out.constData());
    if (!path.isEmpty())
        QVERIFY2(out.contains(path), out.constData());
    QCOMPARE(rawControl(out, allowed), char(0));

    // Standard error names the file and the budget path on one line each, whatever the format.
    QCOMPARE(rawControl(run.err, "\n"), char(0));
    const QByteArray shownName = "x\\x1B\\x0D\\x0A%:,<&|]y.png";
    QVERIFY2(run.err.contains(" übertragen " + site + '/' + shownName + '\n'), run.err.constData());
    QVERIFY2(run.err.contains("ladeuhr: Warnung: Der Pfad \"/p\\x1B\\x0D\\x0A%:,<&|]*\" der "),
             run.err.constData());
    for (const QByteArray& line : run.err.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("ladeuhr: "), line.constData());

    if (format == QLatin1String("github")) {
        // Every line is a command of the program's own.
        for (const QByteArray& line : out.split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith("::error ") || line.startsWith("::warning "),
                     line.constData());
    } else if (format == QLatin1String("json")) {
        const QJsonObject document = QJsonDocument::fromJson(out).object();
        QCOMPARE(document.value("rows").toArray()[0].toObject().value("path").toString(),
                 QString::fromUtf8(hostileName));
    } else if (format == QLatin1String("junit")) {
        QXmlStreamReader xml(out);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
}

void ReportEscapesTest::budgetFileKeys_data()
{
    QTest::addColumn<QByteArray>("budget");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("a key with ESC and a line break")
        << QByteArray(R"([{"pa\u001bth\n::error::x": 1}])")
        << QByteArray("\"pa\\x1Bth\\x0A::error::x\"");
    QTest::newRow("a resource type with a carriage return")
        << QByteArray(
               R"([{"resourceSizes": [{"resourceType": "scr\u001b]ipt\r\n", "budget": 1}]}])")
        << QByteArray("\"scr\\x1B]ipt\\x0D\\x0A\"");
    QTest::newRow("a malformed path")
        << QByteArray(R"([{"path": "kein\u001bSchr\u00e4gstrich\n"}])")
        << QByteArray("\"kein\\x1BSchrägstrich\\x0A\"");
    QTest::newRow("a key that turns the text around")
        << QByteArray(R"([{"\u202eevil\u0085": 1}])")
        << QByteArray("\"\\xE2\\x80\\xAEevil\\xC2\\x85\"");
    QTest::newRow("a host name with a line break")
        << QByteArray(R"([{"options": {"firstPartyHostnames": ["a\n::error::b"]}}])")
        << QByteArray("\"a\\x0A::error::b\"");
}

// A budget file that cannot be used is named on one line, its outside text escaped.
void ReportEscapesTest::budgetFileKeys()
{
    QFETCH(QByteArray, budget);
    QFETCH(QByteArray, shown);
    QTemporaryDir dir;
    const QString budgetFile = writeTextFile(dir.filePath("budget.json"), budget);
    makeFile(dir.filePath("site/a.js"), 10);
    for (const char* format : {"text", "github"}) {
        const RunResult run = runWith({"--format", format, "--budget-file", budgetFile},
                                      {bytes(dir.filePath("site"))});
        QCOMPARE(run.code, int(UsageOrUnreadable));
        QVERIFY2(run.err.contains(shown), run.err.constData());
        QVERIFY2(run.err.startsWith("ladeuhr: ") && run.err.count('\n') == 1, run.err.constData());
        QCOMPARE(rawControl(run.err, "\n"), char(0));
        QVERIFY(run.out.isEmpty());
    }
}

void ReportEscapesTest::stepSummaryTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // empty: written

    QTest::newRow("a regular file") << "file" << int(WithinBudget) << QString();
    QTest::newRow("a link to a regular file") << "link" << int(WithinBudget) << QString();
    QTest::newRow("a dangling link")
        << "dangling" << int(UsageOrUnreadable)
        << QStringLiteral("konnte nicht geschrieben werden: die Datei gibt es nicht.");
    QTest::newRow("a missing file")
        << "missing" << int(UsageOrUnreadable)
        << QStringLiteral("konnte nicht geschrieben werden: die Datei gibt es nicht.");
    QTest::newRow("a FIFO without a reader")
        << "fifo" << int(UsageOrUnreadable) << QStringLiteral("ist keine gewöhnliche Datei.");
    QTest::newRow("a folder") << "folder" << int(UsageOrUnreadable)
                              << QStringLiteral("ist keine gewöhnliche Datei.");
}

void ReportEscapesTest::stepSummaryTarget()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    makeFile(dir.filePath("site/a.js"), 1000);
    const QString target = dir.filePath("ziel.md");
    const QString summary = dir.filePath("summary.md");
    if (kind == QLatin1String("file")) {
        writeTextFile(summary, "vorher\n");
    } else if (kind == QLatin1String("link")) {
        writeTextFile(target, "vorher\n");
        makeLink(target, summary);
    } else if (kind == QLatin1String("dangling")) {
        makeLink(target, summary);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(summary).constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(summary));
    }
    const RunResult run =
        runWith({"--format", "github"}, {bytes(dir.filePath("site"))}, bytes(summary));
    QCOMPARE(run.code, code);
    if (message.isEmpty()) {
        QVERIFY(run.err.isEmpty());
        QVERIFY(readAll(summary).startsWith("vorher\n## Ladeuhr: Ladezeiten\n"));
        return;
    }
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("ladeuhr: Die Zusammenfassung '%1' %2\n").arg(summary, message));
    // Nothing was made in its place, at the end of a link or beside it.
    QVERIFY(!QFileInfo::exists(target));
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(summary));
}

// A summary its user may not write is a German message and exit code 2. Root writes every
// file, so that part runs as nobody.
void ReportEscapesTest::stepSummaryUnwritable()
{
    if (::geteuid() == 0) {
        QByteArray output;
        QVERIFY2(passesUnprivileged(QStringLiteral("stepSummaryUnwritable"), output),
                 output.constData());
        return;
    }
    QTemporaryDir dir;
    makeFile(dir.filePath("site/a.js"), 1000);
    const QString summary = writeTextFile(dir.filePath("summary.md"), "vorher\n");
    QVERIFY(QFile::setPermissions(summary, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const RunResult run =
        runWith({"--format", "github"}, {bytes(dir.filePath("site"))}, bytes(summary));
    QCOMPARE(run.code, int(UsageOrUnreadable));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("ladeuhr: Die Zusammenfassung '%1' konnte nicht geschrieben werden: "
                            "keine Berechtigung.\n")
                 .arg(summary));
    QCOMPARE(readAll(summary), QByteArray("vorher\n"));
}

QTEST_GUILESS_MAIN(ReportEscapesTest)
#include "tst_report_escapes.moc"
