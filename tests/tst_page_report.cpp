// Page mode and budget files through the real program: the rows and each page's files in JSON,
// the exit codes, and the German lines on standard error.

#include "file_tree_support.h"
#include "page_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// One finished run of the program: its exit code, standard output as raw bytes for JSON, XML and
// byte comparisons, and standard error decoded as UTF-8 so the German messages with umlauts
// compare as QString.
struct Run
{
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the program once in the given working folder and waits up to 60 seconds. A timeout or crash
// calls qFatal, which ends the whole test run, not just the current test, so later checks never
// see a half-finished Run.
Run runProgram(const QString& folder, const QStringList& arguments)
{
    QProcess program;
    program.setWorkingDirectory(folder);
    program.start(QStringLiteral(LADEUHR_PROGRAM), arguments);
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        qFatal("ladeuhr did not finish");
    // Output is read only after the process has ended, so both streams are complete.
    return {program.exitCode(), program.readAllStandardOutput(),
            QString::fromUtf8(program.readAllStandardError())};
}

// Collects one string per array entry, for comparing a report's file list with an expected list of
// relative paths.
QStringList strings(const QJsonArray& array, const QString& key, const QString& prefix)
{
    QStringList found;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        // An entry without the key falls back to its "url" value, so entries given by address
        // rather than path still appear in the list, in the same order.
        const QString text = object.contains(key) ? object.value(key).toString()
                                                  : object.value(QStringLiteral("url")).toString();
        // The root prefix is cut off so absolute paths compare with relative ones: with prefix
        // "/tmp/x/site/", "/tmp/x/site/img/a.png" becomes "img/a.png". Text without the prefix,
        // such as an address on another host, is kept whole.
        found.append(text.startsWith(prefix) ? text.mid(prefix.size()) : text);
    }
    return found;
}

} // namespace

class PageReportTest : public QObject
{
    Q_OBJECT

private slots:
    void fixturePages();
    // QtTest calls each _data slot first and then runs the matching test once per row it adds.
    void budgetFiles_data();
    void budgetFiles();
    void usageErrors_data();
    void usageErrors();
    void formatsForCiPerPage();
    void budgetJudgesEachPageLoad();
    void eachAnnotationOnce();
};

void PageReportTest::fixturePages()
{
    QTemporaryDir temporary;
    const QString root = makePageFixture(temporary.path());
    // Two pages are measured together in one run, with JSON output so rows, pages and milestones
    // can be read as fields.
    const Run run = runProgram(root, {QStringLiteral("--report"), QStringLiteral("--page"),
                                      QStringLiteral("index.html"), QStringLiteral("--page"),
                                      QStringLiteral("other/page.html"), QStringLiteral("--format"),
                                      QStringLiteral("json")});
    // A missing image and a reference above the root: reported, and the rest still measured.
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(QLatin1String("'img/missing.png'")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("'../../outside.png'")), qPrintable(run.err));

    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    // In page mode the settings record the sort order as "page".
    QCOMPARE(document.value(QStringLiteral("settings")).toObject().value(QStringLiteral("sort")),
             QJsonValue(QStringLiteral("page")));
    QStringList expectedRows;
    QStringList expectedIndex;
    // The fixture's expected files for index.html give both lists: the page's own file list holds
    // every entry, while the report's rows leave out third-party files.
    for (const ExpectedFile& file : expectedIndexFiles()) {
        expectedIndex.append(QString::fromUtf8(file.path));
        if (file.type != "third-party")
            expectedRows.append(QString::fromUtf8(file.path));
    }
    // Rows follow page order: after the index page's files come the three files that only the
    // second page adds, so files shared with the index page are not listed twice.
    expectedRows << QStringLiteral("other/page.html") << QStringLiteral("js/module.mjs")
                 << QStringLiteral("img/h1.png");
    // Paths in the JSON are absolute below the fixture root; the trailing slash makes the relative
    // remainder match the fixture's paths.
    const QString prefix = root + QLatin1Char('/');
    QCOMPARE(
        strings(document.value(QStringLiteral("rows")).toArray(), QStringLiteral("path"), prefix),
        expectedRows);

    const QJsonArray pages = document.value(QStringLiteral("pages")).toArray();
    QCOMPARE(pages.size(), 2);
    const QJsonObject index = pages[0].toObject();
    QCOMPARE(index.value(QStringLiteral("path")).toString(), QStringLiteral("/index.html"));
    QCOMPARE(
        strings(index.value(QStringLiteral("files")).toArray(), QStringLiteral("path"), prefix),
        expectedIndex);
    const QJsonObject totals = index.value(QStringLiteral("totals")).toObject();
    // The index page has two third-party files, and they are counted apart: "files" is the page's
    // list size minus those two.
    QCOMPARE(totals.value(QStringLiteral("third_party")).toInt(), 2);
    QCOMPARE(totals.value(QStringLiteral("files")).toInt(), expectedIndex.size() - 2);
    QCOMPARE(pages[1].toObject().value(QStringLiteral("path")).toString(),
             QStringLiteral("/other/page.html"));
    // Each page's waterfall: every file from its request to its last byte, the page first, and
    // the two milestones within it; the icon is asked for once the page has loaded.
    const QJsonObject milestones = index.value(QStringLiteral("milestones")).toObject();
    const double firstRender = milestones.value(QStringLiteral("first_render_ms")).toDouble();
    const double load = milestones.value(QStringLiteral("load_ms")).toDouble();
    QVERIFY(firstRender > 0.0 && firstRender <= load);
    double latestEnd = 0.0;
    for (const QJsonValue& value : index.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // A missing time reads as -1 and so fails the check below, which names the file's path.
        const double start = file.value(QStringLiteral("start_ms")).toDouble(-1.0);
        const double end = file.value(QStringLiteral("end_ms")).toDouble(-1.0);
        QVERIFY2(start >= 0.0 && start <= end,
                 qPrintable(file.value(QStringLiteral("path")).toString()));
        QVERIFY(file.contains(QStringLiteral("connection")));
        QVERIFY(file.value(QStringLiteral("render_blocking")).isBool());
        // The icon is the one file left out of the load time: it starts exactly at load, while
        // every other file must end no later than load, and the latest of them sets it.
        if (file.value(QStringLiteral("path")).toString().endsWith(QLatin1String("favicon.ico")))
            QCOMPARE(start, load);
        else
            latestEnd = std::max(latestEnd, end);
    }
    QCOMPARE(load, latestEnd);
    // The two problems are the missing image and the reference above the root.
    QCOMPARE(document.value(QStringLiteral("problems")).toArray().size(), 2);

    // The text report names the pages and the other hosts' files it did not load.
    const Run text = runProgram(
        root, {QStringLiteral("--report"), QStringLiteral("--page"), QStringLiteral("index.html")});
    // The text report is run without --format; it indents the page under its path, then the
    // milestone line, then each file with its duration in ms.
    QVERIFY(text.out.contains("  /index.html: "));
    QVERIFY(text.out.contains("    Darstellung möglich nach 0:00:"));
    QVERIFY(text.out.contains(" ms  /css/site.php\n"));
    // A file on another host is listed by its full address rather than measured.
    QVERIFY(text.out.contains("  https://cdn.example.com/lib.js?v=1\n"));
}

void PageReportTest::budgetFiles_data()
{
    // One row per budget file: what the file holds, whether the run uses --page, the expected exit
    // code and a piece of standard error. The message may hold %1, which is replaced with the site
    // folder.
    QTest::addColumn<QByteArray>("budget");
    QTest::addColumn<bool>("pageMode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // a part of standard error; empty: nothing there

    // The site: page.html (64 bytes) loads app.js (20,480 bytes) and one script of another host.
    QTest::newRow("within") << QByteArray(R"([{"resourceSizes": [{"resourceType": "script",
                              "budget": 20}], "resourceCounts": [{"resourceType": "total",
                              "budget": 3}]}])")
                            << true << 0 << QString();
    // The script is 20,480 bytes = 20 KiB, above 19.5 KiB, so exit code 1; the row with a budget
    // of 20 passes because 20 KiB is not over 20. The path pattern ends in "$" and matches the
    // page.
    QTest::newRow("over in size")
        << QByteArray(R"([{"path": "/page.html$", "resourceSizes": [{"resourceType": "script",
                         "budget": 19.5}]}])")
        << true << 1
        << QStringLiteral("Über dem Budget der Budgetdatei: Seite '%1/page.html', Skript Größe: "
                          "20 KiB (20480 Bytes), erlaubt 19,5 KiB");
    QTest::newRow("over in third-party requests")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "third-party", "budget": 0}]}])")
        << true << 1 << QStringLiteral("Drittanbieter Anzahl: 1 Anfrage, erlaubt 0 Anfragen");
    // The first entry has no path and applies to the page: 3 requests (the page, app.js and the
    // other host's script) against 0. The "/blog/" entry does not match "/page.html" and adds
    // nothing.
    QTest::newRow("a later budget for another path")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "total", "budget": 0}]},
                          {"path": "/blog/", "resourceCounts": [{"resourceType": "total", "budget": 9}]}])")
        << true << 1 << QStringLiteral("Gesamt Anzahl: 3 Anfragen, erlaubt 0 Anfragen");
    // Only the first-contentful-paint budget yields a verdict here, judged by the network estimate
    // of first render.
    QTest::newRow("the first contentful paint is judged by the first render")
        << QByteArray(R"([{"timings": [{"metric": "first-contentful-paint", "budget": 1},
                          {"metric": "interactive", "budget": 1}]}])")
        << true << 1
        << QStringLiteral("Über dem Budget der Budgetdatei: Seite '%1/page.html', "
                          "first-contentful-paint (Darstellung möglich, eine Schätzung allein aus "
                          "dem Netz)");
    // A timing metric the program cannot estimate is only named on standard error and does not
    // change the exit code.
    QTest::newRow("timings are only named")
        << QByteArray(R"([{"timings": [{"metric": "largest-contentful-paint", "budget": 1}]}])")
        << true << 0 << QStringLiteral("Zeitbudgets (largest-contentful-paint)");
    // Without --page, app.js is measured as a plain path and the whole report is judged as the
    // page "/": 1 script request against 0.
    QTest::newRow("without pages the whole report is one page")
        << QByteArray(
               R"([{"path": "/", "resourceCounts": [{"resourceType": "script", "budget": 0}]}])")
        << false << 1 << QStringLiteral("Seite '/', Skript Anzahl: 1 Anfrage");
    // A misspelled key or a path that does not begin with "/" makes the file unusable: exit code
    // 2.
    QTest::newRow("unknown key") << QByteArray(R"([{"resourceSize": []}])") << true << 2
                                 << QStringLiteral("unbekannte Schlüssel: \"resourceSize\"");
    QTest::newRow("bad path pattern") << QByteArray(R"([{"path": "page.html"}])") << true << 2
                                      << QStringLiteral("muss mit \"/\" beginnen");
}

void PageReportTest::budgetFiles()
{
    QFETCH(QByteArray, budget);
    QFETCH(bool, pageMode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir temporary;
    const QString site = temporary.filePath(QStringLiteral("site"));
    // The second script is protocol-relative, so it counts as a third-party request while only
    // app.js is fetched from disk.
    writeTextFile(site + QStringLiteral("/page.html"),
                  "<script src=app.js></script><script src=//cdn.example.com/a.js></script>");
    makeFile(site + QStringLiteral("/app.js"), 20480);
    // The budget file sits in the working folder, beside the site, and is named by a relative
    // path.
    writeTextFile(temporary.filePath(QStringLiteral("budget.json")), budget);

    QStringList arguments{QStringLiteral("--report"), QStringLiteral("--budget-file"),
                          QStringLiteral("budget.json"), QStringLiteral("--format"),
                          QStringLiteral("json")};
    if (pageMode)
        arguments << QStringLiteral("--page") << QStringLiteral("site/page.html");
    else
        arguments << QStringLiteral("site/app.js");
    const Run run = runProgram(temporary.path(), arguments);
    QCOMPARE(run.code, code);
    // An empty message demands a silent standard error, not just one without some text.
    if (message.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(message.arg(site)), qPrintable(run.err));
    if (code == 2) {
        QVERIFY(run.out.isEmpty()); // a budget file that cannot be used stops before measuring
        return;
    }
    // The JSON's list holds the same verdicts as standard error.
    const QJsonArray verdicts =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("budgets")).toArray();
    int over = 0;
    // Every verdict must come from the budget file, since the arguments set no other budget.
    for (const QJsonValue& verdict : verdicts) {
        QCOMPARE(verdict.toObject().value(QStringLiteral("source")).toString(),
                 QStringLiteral("budget-file"));
        over += verdict.toObject().value(QStringLiteral("held")).toBool() ? 0 : 1;
    }
    // The number of failed verdicts in JSON must equal the number of "Über dem Budget" lines on
    // standard error, and exit code 1 must appear exactly when some verdict failed.
    QCOMPARE(over, int(run.err.count(QStringLiteral("Über dem Budget"))));
    QCOMPARE(over > 0, code == 1);
}

void PageReportTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Each row holds arguments that must be refused before measuring, with a piece of the German
    // usage message.
    QTest::newRow("root without page")
        << QStringList{QStringLiteral("--root"), QStringLiteral("."), QStringLiteral("x.html")}
        << QStringLiteral("--root gilt nur mit --page");
    QTest::newRow("pages and paths")
        << QStringList{QStringLiteral("--page"), QStringLiteral("a.html"), QStringLiteral("b")}
        << QStringLiteral("weitere Pfade");
    // a.html lies in the working folder, not in "sub", so the page is outside the given root.
    QTest::newRow("page outside the root")
        << QStringList{QStringLiteral("--page"), QStringLiteral("a.html"), QStringLiteral("--root"),
                       QStringLiteral("sub")}
        << QStringLiteral("liegt nicht im Stammordner");
    QTest::newRow("bad ratio") << QStringList{QStringLiteral("--page"), QStringLiteral("a.html"),
                                              QStringLiteral("--dpr"), QStringLiteral("0")}
                               << QStringLiteral("Pixelverhältnis");
    QTest::newRow("bad viewport") << QStringList{QStringLiteral("--page"), QStringLiteral("a.html"),
                                                 QStringLiteral("--viewport"),
                                                 QStringLiteral("wide")}
                                  << QStringLiteral("Breite \"wide\"");
    // The budget file is read before measuring, so a missing one is a usage error with exit code
    // 2.
    QTest::newRow("missing budget file")
        << QStringList{QStringLiteral("--page"), QStringLiteral("a.html"),
                       QStringLiteral("--budget-file"), QStringLiteral("none.json")}
        << QStringLiteral("konnte nicht gelesen werden");
}

void PageReportTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir temporary;
    // a.html exists, so each refusal comes from the arguments and not from a missing page.
    writeTextFile(temporary.filePath(QStringLiteral("a.html")), "<p>");
    // "--report" is put before each row's arguments.
    const Run run =
        runProgram(temporary.path(), QStringList{QStringLiteral("--report")} + arguments);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused command line writes nothing to standard output.
    QVERIFY(run.out.isEmpty());
}

// Builds the test program's main without a GUI application; it runs every private slot of
// PageReportTest.
QTEST_GUILESS_MAIN(PageReportTest)
void PageReportTest::budgetJudgesEachPageLoad()
{
    // In page mode a visitor waits for a page to load, not for the sum of its files one after
    // another: --budget judges each page's "Seite geladen".
    QTemporaryDir temporary;
    // Each picture is 150,000 bytes, so a.html's load is dominated by them; b.html loads nothing
    // else and stays far under both budgets.
    writeTextFile(temporary.filePath(QStringLiteral("a.html")),
                  "<img src=1.png><img src=2.png><img src=3.png>");
    writeTextFile(temporary.filePath(QStringLiteral("b.html")), "<p>leer</p>");
    for (const char* name : {"1.png", "2.png", "3.png"})
        makeFile(temporary.filePath(QString::fromLatin1(name)), 150000);
    // At "Chrome Slow 4G" (180,000 bytes a second, 562.5 ms round trip) the three pictures
    // share the rate once the page has arrived: about 0.56 + 0.56 + 2.5 s = 3.6 s; one after
    // another, each with its round trip, they would take 4.8 s.
    const QStringList arguments{QStringLiteral("--report"),       QStringLiteral("--profile"),
                                QStringLiteral("Chrome Slow 4G"), QStringLiteral("--page"),
                                QStringLiteral("a.html"),         QStringLiteral("--page"),
                                QStringLiteral("b.html"),         QStringLiteral("--budget")};
    // A 4 s budget holds for a.html's shared load of about 3.6 s; 2 s does not, giving exit code
    // 1.
    const Run held = runProgram(temporary.path(), QStringList(arguments) << QStringLiteral("4s"));
    QCOMPARE(held.code, 0);
    const Run over = runProgram(temporary.path(), QStringList(arguments) << QStringLiteral("2s"));
    QCOMPARE(over.code, 1);
    // The verdict names the load time, which starts with "0:00:03," for about 3.6 s.
    QVERIFY2(over.err.contains(QStringLiteral("Über dem Gesamtbudget (0:00:02,000): Seite "
                                              "'/a.html' geladen nach 0:00:03,")),
             qPrintable(over.err));
    // The verdict is per page: b.html loads quickly and is not named.
    QVERIFY2(!over.err.contains(QStringLiteral("'/b.html'")), qPrintable(over.err));
}

// A file that two pages load and that is over two budgets, and pages over the same limits of a
// budget file: GitHub gets each finding as one annotation, never one per page or per budget
// twice, and the step summary lists each verdict once.
void PageReportTest::eachAnnotationOnce()
{
    QTemporaryDir temporary;
    const QString site = temporary.filePath(QStringLiteral("site"));
    // Both pages load the same stylesheet and the 30,000-byte script, so each page makes 3
    // requests: the page, s.css and big.js.
    writeTextFile(site + QStringLiteral("/a.html"),
                  "<link rel=stylesheet href=s.css><script src=big.js></script>");
    writeTextFile(site + QStringLiteral("/b.html"),
                  "<link rel=stylesheet href=s.css><script src=big.js></script>");
    writeTextFile(site + QStringLiteral("/s.css"), "body { color: red }");
    makeFile(site + QStringLiteral("/big.js"), 30000);
    writeTextFile(temporary.filePath(QStringLiteral("budget.json")),
                  R"([{"path": "/*", "resourceSizes": [{"resourceType": "script", "budget": 10}],
                      "resourceCounts": [{"resourceType": "total", "budget": 1}]}])");
    const QString summaryPath = temporary.filePath(QStringLiteral("summary.md"));
    // The summary file exists and is empty before the run, so every line counted afterwards comes
    // from this run.
    writeTextFile(summaryPath, "");

    // QProcess is used directly rather than runProgram because the run needs GITHUB_STEP_SUMMARY
    // in its environment.
    QProcess program;
    program.setWorkingDirectory(temporary.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GITHUB_STEP_SUMMARY"), summaryPath);
    program.setProcessEnvironment(environment);
    // a.html is given twice, and big.js is over both the per-file time budget and the per-file
    // size budget, so repeats would show here if findings were emitted once per page or per
    // listing.
    program.start(QStringLiteral(LADEUHR_PROGRAM),
                  {QStringLiteral("--report"), QStringLiteral("--format"), QStringLiteral("github"),
                   QStringLiteral("--page"), QStringLiteral("site/a.html"),
                   QStringLiteral("--page"), QStringLiteral("site/b.html"),
                   QStringLiteral("--page"), QStringLiteral("site/a.html"),
                   QStringLiteral("--file-budget"), QStringLiteral("0:00:01"),
                   QStringLiteral("--file-size-budget"), QStringLiteral("10KiB"),
                   QStringLiteral("--size-budget"), QStringLiteral("1KiB"),
                   QStringLiteral("--budget-file"), QStringLiteral("budget.json")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 1);
    const QStringList annotations = QString::fromUtf8(program.readAllStandardOutput())
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // No annotation line may occur twice.
    for (const QString& line : annotations)
        QVERIFY2(annotations.count(line) == 1, qPrintable(line));
    // Counts the annotation lines that contain a piece of text.
    const auto countOf = [&annotations](const QString& part) {
        return std::count_if(annotations.begin(), annotations.end(),
                             [&part](const QString& line) { return line.contains(part); });
    };
    // The comma after the path keeps this count to big.js annotations; there are two, one per
    // per-file budget.
    QCOMPARE(countOf(QStringLiteral("file=site/big.js,")), 2);
    QCOMPARE(countOf(QStringLiteral("file=site/big.js,title=Ladeuhr::Über dem Budget je Datei")),
             1);
    QCOMPARE(countOf(QStringLiteral("file=site/big.js,title=Ladeuhr::Über dem Größenbudget je")),
             1);
    // s.css is small and fast enough that it breaks no per-file budget.
    QCOMPARE(countOf(QStringLiteral("file=site/s.css")), 0);
    // The total size budget of 1 KiB yields one annotation without a file.
    QCOMPARE(countOf(QStringLiteral("::error title=Ladeuhr::Über dem Größenbudget (1 KiB)")), 1);
    // 30,000 bytes / 1024 = 29.296..., shown with a German decimal comma as 29,3 KiB.
    QCOMPARE(countOf(QStringLiteral("a.html', Skript Größe: 29,3 KiB (30000 Bytes), erlaubt "
                                    "10 KiB")),
             1);
    QCOMPARE(countOf(QStringLiteral("b.html', Skript Größe: ")), 1);
    QCOMPARE(countOf(QStringLiteral("a.html', Gesamt Anzahl: 3 Anfragen, erlaubt 1 Anfrage")), 1);
    QCOMPARE(countOf(QStringLiteral("b.html', Gesamt Anzahl: 3 Anfragen, erlaubt 1 Anfrage")), 1);
    // Seven in all: two for big.js, one for the total size, and four from the budget file, because
    // the repeated a.html adds nothing.
    QCOMPARE(annotations.size(), 7);

    QFile summaryFile(summaryPath);
    QVERIFY(summaryFile.open(QIODevice::ReadOnly));
    const QString summary = QString::fromUtf8(summaryFile.readAll());
    // The step summary lists each of the four budget-file verdicts once: two script sizes and two
    // request counts.
    QCOMPARE(summary.count(QStringLiteral("Skript Größe")), 2);
    QCOMPARE(summary.count(QStringLiteral("Gesamt Anzahl")), 2);
}

#include "tst_page_report.moc"

// JUnit has a testsuite per page, with each page's files, a file over the size budget failing
// in every page that loads it and a budget file's verdict failing the page's "Gesamt"; GitHub
// and HTML name the same verdicts. The second page's name holds markup and a code point XML
// cannot carry.
void PageReportTest::formatsForCiPerPage()
{
    QTemporaryDir temporary;
    const QString site = temporary.filePath(QStringLiteral("site"));
    writeTextFile(site + QStringLiteral("/a.html"),
                  "<link rel=stylesheet href=s.css><script src=big.js></script>");
    // The second page's name holds "<", "&" and three escaped bytes, so each report format must
    // escape it in its own way.
    const QString pageB = QString::fromUtf8("b<&\xEF\xBF\xBE.html");
    writeTextFile(site + QLatin1Char('/') + pageB, "<link rel=stylesheet href=s.css>");
    writeTextFile(site + QStringLiteral("/s.css"), "body { color: red }");
    makeFile(site + QStringLiteral("/big.js"), 30000);
    // The pattern "/b" matches only the second page: its 2 requests (the page and s.css) are over
    // 1, while a.html gets no budget-file verdict.
    writeTextFile(temporary.filePath(QStringLiteral("budget.json")),
                  R"([{"path": "/b", "resourceCounts": [{"resourceType": "total",
                      "budget": 1}]}])");
    // "--format" comes last, so each run appends its format and any further options.
    const QStringList options{QStringLiteral("--report"),
                              QStringLiteral("--page"),
                              QStringLiteral("site/a.html"),
                              QStringLiteral("--page"),
                              "site/" + pageB,
                              QStringLiteral("--budget-file"),
                              QStringLiteral("budget.json"),
                              QStringLiteral("--file-size-budget"),
                              QStringLiteral("10KB"),
                              QStringLiteral("--format")};
    const QString pageVerdict = QStringLiteral("Über dem Budget der Budgetdatei: Seite '%1/%2', "
                                               "Gesamt Anzahl: 2 Anfragen, erlaubt 1 Anfrage")
                                    .arg(site, pageB);
    // The expected JUnit form keeps "<" and "&" and writes the three bytes as backslash escapes in
    // the text.
    const QString pageBInXml = QStringLiteral("b<&\\xEF\\xBF\\xBE.html");

    const Run junit = runProgram(temporary.path(), options + QStringList{"junit"});
    QCOMPARE(junit.code, 1);
    // What the parser keeps of each testsuite: its name, declared test and failure counts,
    // testcase names in order, and each failure as "case: message".
    struct Suite
    {
        QString name;
        int tests = 0;
        int failures = 0;
        QStringList cases;
        QStringList failed; // "case: message"
    };
    QList<Suite> suites;
    QXmlStreamReader xml(junit.out);
    QString currentCase;
    // Streaming parse that relies on element order: testcases after their testsuite, and a failure
    // after its testcase.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("testsuite")) {
            suites.append({attributes.value("name").toString(),
                           attributes.value("tests").toInt(),
                           attributes.value("failures").toInt(),
                           {},
                           {}});
        } else if (xml.name() == QLatin1String("testcase")) {
            currentCase = attributes.value("name").toString();
            suites.last().cases.append(currentCase);
        } else if (xml.name() == QLatin1String("failure")) {
            suites.last().failed.append(currentCase + ": " +
                                        attributes.value("message").toString());
        }
    }
    // The whole output must parse as XML, which the escaped page name makes possible.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(suites.size(), 2);
    QCOMPARE(suites[0].name, QStringLiteral("/a.html"));
    // Suite a.html has one case per file plus "Gesamt". Only big.js fails: 29.3 KiB is over the 10
    // KB budget, which the expected message shows as 10 KiB.
    QCOMPARE(suites[0].cases, (QStringList{"site/a.html", "site/s.css", "site/big.js", "Gesamt"}));
    QCOMPARE(suites[0].tests, 4);
    QCOMPARE(suites[0].failures, 1);
    QCOMPARE(
        suites[0].failed,
        QStringList{"site/big.js: Über dem Größenbudget je Datei (10 KiB): 29,3 KiB übertragen"});
    QCOMPARE(suites[1].name, "/" + pageBInXml);
    // Suite b has no big.js case because that page does not load it; its only failure is the
    // budget file's verdict under "Gesamt".
    QCOMPARE(suites[1].cases, (QStringList{"site/" + pageBInXml, "site/s.css", "Gesamt"}));
    QCOMPARE(suites[1].failures, 1);
    QCOMPARE(suites[1].failed,
             QStringList{"Gesamt: " + QString(pageVerdict).replace(pageB, pageBInXml)});

    // GitHub output is exactly two annotations: the file one with file=, and the page verdict
    // without it.
    const Run github = runProgram(temporary.path(), options + QStringList{"github"});
    QCOMPARE(github.code, 1);
    QCOMPARE(github.out, QByteArray("::error file=site/big.js,title=Ladeuhr::Über dem "
                                    "Größenbudget je Datei (10 KiB): 29,3 KiB übertragen\n"
                                    "::error title=Ladeuhr::") +
                             pageVerdict.toUtf8() + '\n');

    const Run html = runProgram(
        temporary.path(), options + QStringList{"html", "--compression", "gzip", "--rtt", "40"});
    QCOMPARE(html.code, 1);
    const QString page = QString::fromUtf8(html.out);
    QVERIFY(page.contains(
        QStringLiteral(", Umlaufzeit 40 ms, Verfügbarkeit 90 %, Kompression gzip:9")));
    // Held and missed budgets are told apart by class and mark, and the page's quote mark in the
    // verdict is escaped as &#39;.
    QVERIFY(page.contains(QStringLiteral("<li class=\"held\">&#10003; Größenbudget je Datei 10 KiB "
                                         "eingehalten: ")));
    QVERIFY(page.contains(QStringLiteral("<li class=\"missed\">&#10007; Über dem Budget der "
                                         "Budgetdatei: Seite &#39;")));
    QVERIFY(page.contains(QStringLiteral(", übertragen ")));
    // A round trip brings milliseconds to every duration the page shows.
    QVERIFY(
        page.contains(QRegularExpression(QStringLiteral("<p class=\"total\">0:00:00,\\d{3}</p>"))));
}
