// Budgets judge what was measured, not what the texts round it to: times at the window's whole
// seconds and at a preset's milliseconds, a page's totals, and a budget file's counts and paths.
// Links only the core.

#include "file_tree_support.h"
#include "report/report.h"
#include "report_run_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList errorLines(const QByteArray& text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QJsonObject jsonOf(const RunResult& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// A page that loads a script and a picture of its own and a script of another host.
QString makePage(const QString& root)
{
    writeTextFile(root + "/page.html", "<!doctype html><title>t</title>"
                                       "<script src=\"app.js\"></script><img src=\"bild.png\">"
                                       "<script src=\"https://cdn.example.com/lib.js\"></script>");
    makeFile(root + "/app.js", 100001);
    makeFile(root + "/bild.png", 50000);
    return root + "/page.html";
}

} // namespace

class ReportVerdictsTest : public QObject
{
    Q_OBJECT

private slots:
    void exactTimes_data();
    void exactTimes();
    void pageTotals_data();
    void pageTotals();
    void budgetFileCounts_data();
    void budgetFileCounts();
};

void ReportVerdictsTest::exactTimes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<qint64>>("sizes"); // a.js, b.js, … in this order
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages"); // "%1" the folder

    // At the window's profile 4 (4764,375 bytes per second): 11900 bytes take 2.4977 s, shown
    // as 0:00:02; 9500 bytes 1.994 s, shown as 0:00:02 too.
    QTest::newRow("whole seconds, a file just over")
        << QStringList{"--file-budget", "2s"} << QList<qint64>{11900} << int(OverBudget)
        << QStringList{"Über dem Budget je Datei (0:00:02): "
                       "0:00:02,498 für 11,6 KiB %1/a.js",
                       "Gesamt: 0:00:02 für 11,6 KiB in 1 "
                       "Datei"};
    QTest::newRow("whole seconds, a file just under")
        << QStringList{"--file-budget", "2s"} << QList<qint64>{9500} << int(WithinBudget)
        << QStringList{};
    QTest::newRow("whole seconds, the total just over")
        << QStringList{"--budget", "0:00:04"} << QList<qint64>{9500, 9600} << int(OverBudget)
        << QStringList{"Über dem Gesamtbudget (0:00:04): 0:00:04,009; Gesamt: 0:00:04 für "
                       "18,7 KiB in 2 Dateien"};
    // At WPT Cable (625,000 bytes per second and 28 ms): 100000 bytes take 188 ms exactly, each
    // byte more 1.6 µs, which no millisecond text shows.
    QTest::newRow("milliseconds, a file a byte over")
        << QStringList{"--profile", "WPT Cable", "--file-budget", "188ms"} << QList<qint64>{100001}
        << int(OverBudget)
        << QStringList{"Über dem Budget je Datei (0:00:00,188): 0:00:00,188002 für 97,7 KiB "
                       "%1/a.js",
                       "Gesamt: 0:00:00,188 für 97,7 KiB in 1 Datei"};
    QTest::newRow("milliseconds, a file exactly at its budget")
        << QStringList{"--profile", "WPT Cable", "--file-budget", "188ms"} << QList<qint64>{100000}
        << int(WithinBudget) << QStringList{};
    QTest::newRow("milliseconds, a file a byte under")
        << QStringList{"--profile", "WPT Cable", "--file-budget", "0:00:00,188"}
        << QList<qint64>{99999} << int(WithinBudget) << QStringList{};
    QTest::newRow("milliseconds, the total a byte over")
        << QStringList{"--profile", "WPT Cable", "--budget", "296ms"}
        << QList<qint64>{100001, 50000} << int(OverBudget)
        << QStringList{"Über dem Gesamtbudget (0:00:00,296): 0:00:00,296002; Gesamt: "
                       "0:00:00,296 für 146,5 KiB in 2 Dateien"};
    QTest::newRow("milliseconds, the total at its budget")
        << QStringList{"--profile", "WPT Cable", "--budget", "296ms"}
        << QList<qint64>{100000, 50000} << int(WithinBudget) << QStringList{};
}

void ReportVerdictsTest::exactTimes()
{
    QFETCH(QStringList, options);
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        makeFile(dir.filePath(QStringLiteral("%1.js").arg(QChar(char16_t(u'a' + i)))), sizes[i]);
    const RunResult text = runWith(options, {bytes(dir.path())});
    QCOMPARE(text.code, code);
    QStringList expected;
    for (const QString& message : messages)
        expected.append(QStringLiteral("ladeuhr: ") + QString(message).arg(dir.path()));
    QCOMPARE(errorLines(text.err), expected);

    // Every format judges alike: JSON's verdict, and what HTML and the step summary show.
    const RunResult json = runWith(options + QStringList{"--format", "json"}, {bytes(dir.path())});
    QCOMPARE(json.code, code);
    const QJsonArray budgets = jsonOf(json).value("budgets").toArray();
    QCOMPARE(budgets.size(), 1);
    const QJsonObject budget = budgets[0].toObject();
    QCOMPARE(budget.value("held").toBool(), code == int(WithinBudget));
    QCOMPARE(budget.value("measured").toDouble() > budget.value("limit").toDouble(),
             code != int(WithinBudget));
    const RunResult html = runWith(options + QStringList{"--format", "html"}, {bytes(dir.path())});
    QCOMPARE(html.code, code);
    QCOMPARE(html.out.contains("<li class=\"missed\">"), code != int(WithinBudget));
    if (code != int(WithinBudget)) {
        // The measured value the verdict names differs from its limit where it is shown.
        const QString first = messages.first();
        const qsizetype open = first.indexOf(QLatin1Char('('));
        const QString limit = first.mid(open + 1, first.indexOf(QLatin1Char(')')) - open - 1);
        const QString verdict = QString::fromUtf8(html.out).section("<li class=\"missed\">", 1);
        const QString measured = verdict.section(QStringLiteral(": "), 1).section(u'<', 0, 0);
        QVERIFY2(!measured.isEmpty() && measured != limit, qPrintable(verdict));
        QVERIFY2(first.contains(measured), qPrintable(measured));
    }
}

void ReportVerdictsTest::pageTotals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("pageTotal"); // the text's and JSON's time of the page

    // app.js 100001 bytes and bild.png 50000 bytes; page.html 135 bytes.
    QTest::newRow("milliseconds with a preset")
        << QStringList{"--profile", "WPT Cable"} << QStringLiteral("0:00:00,324");
    QTest::newRow("milliseconds with a round trip")
        << QStringList{"--rtt", "100"} << QStringLiteral("0:00:31,812");
    QTest::newRow("whole seconds at the window's profile")
        << QStringList{} << QStringLiteral("0:00:32");
}

// A page's total is written with the digits of every other duration of the same report.
void ReportVerdictsTest::pageTotals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, pageTotal);
    QTemporaryDir dir;
    const QString page = makePage(dir.path());
    const QStringList pageOptions = options + QStringList{"--page", page};
    const RunResult text = runWith(pageOptions, {});
    QCOMPARE(text.code, int(WithinBudget));
    const QString out = QString::fromUtf8(text.out);
    QVERIFY2(out.contains(QStringLiteral("  /page.html: %1 für ").arg(pageTotal)), qPrintable(out));
    // The report's own total has the same digits.
    const QString total = out.section(QStringLiteral("Gesamt: "), 1).section(u' ', 0, 0);
    QCOMPARE(total.size(), pageTotal.size());

    const RunResult json = runWith(pageOptions + QStringList{"--format", "json"}, {});
    const QJsonObject totals =
        jsonOf(json).value("pages").toArray()[0].toObject().value("totals").toObject();
    QVERIFY2(totals.value("text").toString().startsWith(pageTotal + QStringLiteral(" für ")),
             qPrintable(totals.value("text").toString()));
}

void ReportVerdictsTest::budgetFileCounts_data()
{
    QTest::addColumn<QByteArray>("budget");
    QTest::addColumn<bool>("pageMode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("measured"); // each verdict's requests
    QTest::addColumn<QString>("warning");     // the budget path that matches no page, or empty
    QTest::addColumn<int>("warned");          // that budget's place in the file

    // Without pages the report is one page of its rows: the folder given, a folder inside and
    // three files, of which only the files are requests. With the page: page.html, its two
    // files and the other host's script.
    const QByteArray countTotal = R"({"resourceCounts": [{"resourceType": "total", "budget": 3}]})";
    QTest::newRow("folders are no requests")
        << QByteArray("[" + countTotal + "]") << false << int(WithinBudget) << QList<int>{3}
        << QString() << -1;
    QTest::newRow("folders are no requests, one over")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "total", "budget": 2},
                          {"resourceType": "other", "budget": 0}]}])")
        << false << int(OverBudget) << QList<int>{3, 0} << QString() << -1;
    QTest::newRow("a path that matches nothing")
        << QByteArray(R"([{"path": "/blog/*", "resourceCounts": [{"resourceType": "total",
                          "budget": 0}]}])")
        << false << int(WithinBudget) << QList<int>{} << QStringLiteral("/blog/*") << 0;
    QTest::newRow("a path that matches no page, beside one that does")
        << QByteArray(R"([{"path": "/page.html$", "resourceCounts": [{"resourceType": "total",
                          "budget": 4}]}, {"path": "/page.htm$", "resourceCounts":
                          [{"resourceType": "total", "budget": 0}]}])")
        << true << int(WithinBudget) << QList<int>{4} << QStringLiteral("/page.htm$") << 1;
    QTest::newRow("a warning leaves an exceeded limit's exit code")
        << QByteArray(R"([{"resourceCounts": [{"resourceType": "total", "budget": 3}]},
                          {"path": "/nirgends", "resourceCounts": [{"resourceType": "total",
                          "budget": 9}]}])")
        << true << int(OverBudget) << QList<int>{4} << QStringLiteral("/nirgends") << 1;
}

void ReportVerdictsTest::budgetFileCounts()
{
    QFETCH(QByteArray, budget);
    QFETCH(bool, pageMode);
    QFETCH(int, code);
    QFETCH(QList<int>, measured);
    QFETCH(QString, warning);
    QFETCH(int, warned);
    QTemporaryDir dir;
    const QString site = dir.filePath("site");
    const QString budgetFile = writeTextFile(dir.filePath("budget.json"), budget);
    QStringList options{"--budget-file", budgetFile};
    QList<QByteArray> paths;
    if (pageMode) {
        options += QStringList{"--page", makePage(site)};
    } else {
        makeTree(site, {"sub/", "sub/app.js", "index.html", "style.css"}, 1000);
        paths.append(bytes(site));
    }
    const QString warningText =
        warning.isEmpty()
            ? QString()
            : QStringLiteral("Warnung: Der Pfad \"%1\" der Budgetdatei (budgets[%2]) passt zu "
                             "keiner Seite; seine Grenzen werden nicht geprüft.")
                  .arg(warning)
                  .arg(warned);

    const RunResult json = runWith(options + QStringList{"--format", "json"}, paths);
    QCOMPARE(json.code, code);
    QList<int> counts;
    for (const QJsonValue& entry : jsonOf(json).value("budgets").toArray())
        counts.append(entry.toObject().value("measured_requests").toInt());
    QCOMPARE(counts, measured);
    const QJsonArray warnings = jsonOf(json).value("warnings").toArray();
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    QCOMPARE(errorLines(json.err).contains(QStringLiteral("ladeuhr: ") + warningText),
             !warning.isEmpty());
    if (warning.isEmpty())
        return;
    QCOMPARE(warnings[0].toString(), warningText);
    // Each format that shows problems shows the warning too.
    const RunResult github = runWith(options + QStringList{"--format", "github"}, paths);
    QCOMPARE(github.code, code);
    QVERIFY2(github.out.contains("::warning title=Ladeuhr::" + warningText.toUtf8() + '\n'),
             github.out.constData());
    const RunResult junit = runWith(options + QStringList{"--format", "junit"}, paths);
    QVERIFY2(junit.out.contains("<system-err>" + warningText.toUtf8().replace("\"", "&quot;") +
                                "</system-err>"),
             junit.out.constData());
    const RunResult html = runWith(options + QStringList{"--format", "html"}, paths);
    QVERIFY2(html.out.contains("<li class=\"note\">&#9888; " +
                               warningText.toUtf8().replace("\"", "&quot;") + "</li>"),
             html.out.constData());
}

QTEST_GUILESS_MAIN(ReportVerdictsTest)
#include "tst_report_verdicts.moc"
