// A report compared with an earlier one: rows named below their root, so that the same site
// measured in two folders reads the same; each file and page matched by that name; the growth
// budgets judged on the change; and a baseline that is no report refused before anything is
// measured.

#include "file_tree_support.h"
#include "report/report.h"
#include "report/report_names.h"
#include "report/report_settings.h"
#include "report_run_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One moment for every file and folder time, so sites built at different moments report identical
// dates.
const QDateTime fixedTime(QDate(2024, 5, 17), QTime(9, 30, 0));

// The small site every case starts from, with its dates fixed.
void makeSite(const QString& site)
{
    // The page refers to the stylesheet and the image relative to itself; these are the files that
    // later cases grow, shrink, remove or rename.
    writeTextFile(site + "/index.html",
                  "<link rel=stylesheet href=css/a.css><img src=img/x.png><p>Hallo</p>");
    writeTextFile(site + "/css/a.css", "p{color:red}");
    // The image is the bulk of the site, so the cases remake it at another size to make the site
    // grow or shrink.
    makeFile(site + "/img/x.png", 6000);
    // Folders last: a file made in one changes its time.
    const timespec times[2] = {{fixedTime.toSecsSinceEpoch(), 0},
                               {fixedTime.toSecsSinceEpoch(), 0}};
    // The empty suffix stamps the site folder itself; the last argument 0 follows links, and
    // utimensat returns 0 only on success, so a stamp that cannot be set is recorded as a failure.
    for (const char* name : {"/index.html", "/css/a.css", "/img/x.png", "/css", "/img", ""})
        QCOMPARE(::utimensat(AT_FDCWD, bytes(site + name).constData(), times, 0), 0);
}

// If the output is not a JSON object, QJsonDocument gives an empty object, so later lookups yield
// undefined values and the comparisons fail instead of crashing.
QJsonObject jsonOf(const RunResult& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// Each file's change in the document's diff, by its name.
std::map<QString, QString> changesOf(const QJsonObject& document)
{
    // The map sorts the names and keeps one entry per name, so it loses the document's order;
    // changes() builds its own list where that order matters.
    std::map<QString, QString> changes;
    // Missing keys give empty objects and arrays, so a document without a baseline section yields
    // an empty map.
    const QJsonObject diff = document.value("baseline").toObject().value("diff").toObject();
    for (const QJsonValue& value : diff.value("files").toArray()) {
        const QJsonObject file = value.toObject();
        changes[file.value("path").toString()] = file.value("change").toString();
    }
    return changes;
}

// Runs a report from inside `folder`, as a CI job runs it from its checkout.
RunResult runIn(const QString& folder, const QStringList& options, const QList<QByteArray>& paths)
{
    // The working folder is restored afterwards, so later cases do not run from a temporary folder
    // that is about to be deleted.
    const QString previous = QDir::currentPath();
    // If the folder cannot be entered, nothing runs and a default RunResult comes back, which
    // fails the caller's comparison of the exit code.
    if (!QDir::setCurrent(folder))
        return {};
    // Options and paths are taken relative to folder, so the report is given "site" rather than a
    // full path.
    RunResult run = runWith(options, paths);
    QDir::setCurrent(previous);
    return run;
}

} // namespace

class ReportBaselineTest : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot fills a table, and Qt runs the slot of the same name once per row; every run
    // builds its site in a fresh QTemporaryDir.
    void sameSiteInTwoFolders_data();
    void sameSiteInTwoFolders();
    void changes_data();
    void changes();
    void pageMilestoneGrown();
    void olderFormatMatchesBelowTheRoot();
    void growthBudgets_data();
    void growthBudgets();
    void badBaseline_data();
    void badBaseline();
};

void ReportBaselineTest::sameSiteInTwoFolders_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("pages");
    // Every format is paired with both file mode and page mode, so each combination shows the same
    // independence from the folder.
    for (int format = 0; format < ReportFormatCount; ++format) {
        for (const bool pages : {false, true}) {
            // A row's name is the format's name, with ", page mode" added in page mode, so a
            // failure names its combination.
            QTest::addRow("%s%s", formatName(ReportFormat(format)), pages ? ", page mode" : "")
                << format << pages;
        }
    }
}

void ReportBaselineTest::sameSiteInTwoFolders()
{
    QFETCH(int, format);
    QFETCH(bool, pages);
    // Two separate temporary folders give the same site two different absolute roots.
    QTemporaryDir first;
    QTemporaryDir second;
    QByteArrayList written;
    QByteArrayList roots;
    for (QTemporaryDir* dir : {&first, &second}) {
        makeSite(dir->path() + "/site");
        // Over a budget per file, so that the formats for CI servers name files as well.
        QStringList options{"--format", formatName(ReportFormat(format)), "--file-size-budget",
                            "100"};
        if (pages)
            options << "--page"
                    << "site/index.html";
        // Page mode passes no paths; the page is named relative to the folder, just as the site is
        // in file mode.
        const RunResult run =
            runIn(dir->path(), options, pages ? QList<QByteArray>{} : QList<QByteArray>{"site"});
        // The 6000-byte image exceeds the 100-byte budget, so each run must end OverBudget
        // whatever the format.
        QCOMPARE(run.code, int(OverBudget));
        const QByteArray root = bytes(dir->path()) + "/site";
        // Only the JSON format is required to show the absolute root, even though the run was
        // given a relative path.
        QVERIFY2(format != int(ReportFormat::Json) || run.out.contains("\"root\": \"" + root + '"'),
                 run.out.constData());
        roots.append(root);
        // run.out is const, so it is copied before replace() rewrites it; after the root becomes
        // ROOT, the two outputs should differ nowhere.
        written.append(QByteArray(run.out).replace(root, "ROOT"));
    }
    // If both runs wrote nothing, the equality below would pass trivially.
    QVERIFY(!written.first().isEmpty());
    QCOMPARE(written.first(), written.last());
    // Apart from the root, no trace of where the site was.
    QVERIFY2(!written.first().contains(bytes(QDir::tempPath()) + "/"), written.first().constData());
}

void ReportBaselineTest::changes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected"); // name=change, in the order of the document

    // Each row names one edit to the site and the rows the diff must list; unchanged files are
    // never listed.
    QTest::newRow("added") << "added" << QStringList{"img/neu.png=added"};
    QTest::newRow("removed") << "removed" << QStringList{"css/a.css=removed"};
    QTest::newRow("grown") << "grown" << QStringList{"img/x.png=grown"};
    QTest::newRow("shrunk") << "shrunk" << QStringList{"img/x.png=shrunk"};
    // A rename is not tracked: the new name comes first as added, and the old name follows as
    // removed.
    QTest::newRow("renamed: removed and added")
        << "renamed" << QStringList{"img/y.png=added", "img/x.png=removed"};
    // "none" matches no branch below, so the site stays as it was and the diff lists no files.
    QTest::newRow("unchanged") << "none" << QStringList{};
}

void ReportBaselineTest::changes()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    makeSite(site);
    const RunResult before = runWith({"--format", "json"}, {bytes(site)});
    QCOMPARE(before.code, int(WithinBudget));
    // The first report, saved to a file, becomes the baseline; writeTextFile returns the path it
    // wrote.
    const QString baseline = writeTextFile(dir.path() + "/alt.json", before.out);

    // The image goes from 6000 to 9000 bytes to grow and to 3000 to shrink; the added file is 100
    // bytes.
    if (change == "added")
        makeFile(site + "/img/neu.png", 100);
    else if (change == "removed")
        QVERIFY(QFile::remove(site + "/css/a.css"));
    else if (change == "grown")
        makeFile(site + "/img/x.png", 9000);
    else if (change == "shrunk")
        makeFile(site + "/img/x.png", 3000);
    else if (change == "renamed")
        QVERIFY(QFile::rename(site + "/img/x.png", site + "/img/y.png"));

    const RunResult after = runWith({"--format", "json", "--baseline", baseline}, {bytes(site)});
    // No growth budget is given, so changes alone never break a budget, and nothing is written to
    // standard error.
    QCOMPARE(after.code, int(WithinBudget));
    QCOMPARE(after.err, QByteArray());
    const QJsonObject document = jsonOf(after);
    QStringList shown;
    const QJsonObject diff = document.value("baseline").toObject().value("diff").toObject();
    for (const QJsonValue& value : diff.value("files").toArray()) {
        shown.append(value.toObject().value("path").toString() + '=' +
                     value.toObject().value("change").toString());
    }
    QCOMPARE(shown, expected);
    // The totals' change is the sum of the files'.
    const QJsonObject totals = diff.value("totals").toObject();
    // The delta is checked against the two reports' own totals rather than a fixed number, so it
    // holds whatever the transfer size of each file is.
    const qint64 beforeBytes =
        jsonOf(before).value("totals").toObject().value("transfer_bytes").toInteger();
    const qint64 afterBytes =
        document.value("totals").toObject().value("transfer_bytes").toInteger();
    QCOMPARE(totals.value("delta").toObject().value("transfer_bytes").toInteger(),
             afterBytes - beforeBytes);
    // filter() counts the entries containing the text, so the rename gives one added and one
    // removed, and the unchanged case gives none.
    QCOMPARE(totals.value("added").toInt(), int(expected.filter("=added").size()));
    QCOMPARE(totals.value("removed").toInt(), int(expected.filter("=removed").size()));
    // The baseline's settings keep the root it was measured at, which is the same folder here.
    QCOMPARE(document.value("baseline").toObject().value("settings").toObject().value("root"),
             QJsonValue(QString::fromUtf8(bytes(site))));

    // The text names each row's change in a column of its own, and what is gone below.
    const RunResult text = runWith({"--baseline", baseline}, {bytes(site)});
    QVERIFY(text.out.contains("Änderung  Dateiname\n"));
    QVERIFY(text.out.contains("Gegenüber der Basis: übertragen "));
    // Only the removed and added cases are checked for their own lines, removed files under
    // "entfernt" and added rows marked "neu".
    if (change == "removed")
        QVERIFY(text.out.contains("  entfernt: css/a.css\n"));
    if (change == "added")
        QVERIFY(text.out.contains("neu  img/neu.png\n"));
}

void ReportBaselineTest::pageMilestoneGrown()
{
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    makeSite(site);
    // Page mode under a network profile, so the report gives time milestones as well as bytes; no
    // paths are passed.
    const QStringList page{"--profile", "Chrome Slow 4G", "--page", site + "/index.html"};
    const RunResult before = runWith(page + QStringList{"--format", "json"}, {});
    QCOMPARE(before.code, int(WithinBudget));
    const QString baseline = writeTextFile(dir.path() + "/alt.json", before.out);
    // From 6000 to 200000 bytes, which under this profile must add more than a second to the
    // page's load.
    makeFile(site + "/img/x.png", 200000);

    const RunResult after =
        runWith(page + QStringList{"--format", "json", "--baseline", baseline}, {});
    QCOMPARE(after.code, int(WithinBudget));
    const QJsonArray pages = jsonOf(after)
                                 .value("baseline")
                                 .toObject()
                                 .value("diff")
                                 .toObject()
                                 .value("pages")
                                 .toArray();
    // Only the one page appears, named below the root with a leading slash.
    QCOMPARE(pages.size(), 1);
    const QJsonObject changed = pages.first().toObject();
    QCOMPARE(changed.value("path").toString(), QStringLiteral("/index.html"));
    QCOMPARE(changed.value("change").toString(), QStringLiteral("grown"));
    const double loadBefore = changed.value("before").toObject().value("load_ms").toDouble();
    const double loadAfter = changed.value("after").toObject().value("load_ms").toDouble();
    QVERIFY(loadAfter > loadBefore + 1000.0);
    // The image waits for the first render here, so only the load moves.
    QCOMPARE(changed.value("after").toObject().value("first_render_ms"),
             changed.value("before").toObject().value("first_render_ms"));

    // "Seite geladen" per page is what the time growth budget judges in page mode.
    const RunResult judged =
        runWith(page + QStringList{"--baseline", baseline, "--time-growth-budget", "500ms"}, {});
    QCOMPARE(judged.code, int(OverBudget));
    QVERIFY2(judged.err.contains("\"Seite geladen\" von /index.html"), judged.err.constData());
    QVERIFY(judged.out.contains("/index.html: Seite geladen +"));
}

void ReportBaselineTest::olderFormatMatchesBelowTheRoot()
{
    // A report of format 3 named its rows by whole paths; the base branch's build writes that.
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    makeSite(site);
    const RunResult now = runWith({"--format", "json"}, {bytes(site)});
    QJsonObject old = jsonOf(now);
    // This turns the current report into a format-3 one: each row gets a whole path, and the
    // settings lose the root.
    old.insert("format", 3);
    QJsonArray rows;
    for (const QJsonValue& value : old.value("rows").toArray()) {
        QJsonObject row = value.toObject();
        // For example, the row "img/x.png" becomes the site's absolute path followed by
        // "/img/x.png".
        row.insert("path", QString::fromUtf8(bytes(site)) + '/' + row.value("path").toString());
        rows.append(row);
    }
    old.insert("rows", rows);
    QJsonObject settings = old.value("settings").toObject();
    settings.remove("root");
    old.insert("settings", settings);
    const QString baseline = writeTextFile(dir.path() + "/alt.json", QJsonDocument(old).toJson());
    // Growing the image by 1000 bytes is the only change, so matching by the name below the root
    // must leave the other rows unlisted.
    makeFile(site + "/img/x.png", 7000);

    const RunResult after = runWith({"--format", "json", "--baseline", baseline}, {bytes(site)});
    QCOMPARE(after.code, int(WithinBudget));
    const std::map<QString, QString> changes = changesOf(jsonOf(after));
    // A single entry shows that index.html and css/a.css matched their whole-path rows; a failed
    // match would list them as removed and added.
    QCOMPARE(changes.size(), std::size_t(1));
    QCOMPARE(changes.begin()->first, QStringLiteral("img/x.png"));
    QCOMPARE(changes.begin()->second, QStringLiteral("grown"));
}

void ReportBaselineTest::growthBudgets_data()
{
    QTest::addColumn<QStringList>("budget");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on standard error, when broken

    // The site grows by 3000 of about 6100 bytes, and its time with it.
    QTest::newRow("bytes held") << QStringList{"--growth-budget", "3000"} << int(WithinBudget)
                                << QString();
    // 2KiB is 2048 bytes, below 3000; 3000 / 1024 ≈ 2.93, shown with a German decimal comma as
    // +2,9 KiB.
    QTest::newRow("bytes broken") << QStringList{"--growth-budget", "2KiB"} << int(OverBudget)
                                  << "die übertragene Gesamtgröße hat sich gegenüber der Basis "
                                     "um +2,9 KiB";
    // 3000 of about 6100 bytes is about 49 %, under 50 % but over 10 %.
    QTest::newRow("per cent held")
        << QStringList{"--growth-budget", "50%"} << int(WithinBudget) << QString();
    QTest::newRow("per cent broken")
        << QStringList{"--growth-budget", "10%"} << int(OverBudget) << "erlaubt sind 10 % Wachstum";
    QTest::newRow("time held") << QStringList{"--time-growth-budget", "0:00:01"}
                               << int(WithinBudget) << QString();
    QTest::newRow("time broken") << QStringList{"--time-growth-budget", "100ms"} << int(OverBudget)
                                 << "die Gesamtzeit hat sich";
    // The space before the percent sign is accepted, and the message echoes it as "5 %".
    QTest::newRow("time per cent broken") << QStringList{"--time-growth-budget", "5 %"}
                                          << int(OverBudget) << "erlaubt sind 5 % Wachstum";
}

void ReportBaselineTest::growthBudgets()
{
    QFETCH(QStringList, budget);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    makeSite(site);
    const RunResult before = runWith({"--format", "json"}, {bytes(site)});
    const QString baseline = writeTextFile(dir.path() + "/alt.json", before.out);
    // The image goes from 6000 to 9000 bytes, the 3000-byte growth every row assumes.
    makeFile(site + "/img/x.png", 9000);

    const RunResult after =
        runWith(budget + QStringList{"--format", "json", "--baseline", baseline}, {bytes(site)});
    QCOMPARE(after.code, code);
    if (message.isEmpty())
        QCOMPARE(after.err, QByteArray());
    else
        QVERIFY2(after.err.startsWith("ladeuhr: Über dem Wachstumsbudget: ") &&
                     after.err.contains(message.toUtf8()),
                 after.err.constData());
    // The verdict is one of the budgets, with its figures for a machine.
    const QJsonArray budgets = jsonOf(after).value("budgets").toArray();
    // Only the growth budget is given, so it is the only verdict.
    QCOMPARE(budgets.size(), 1);
    const QJsonObject verdict = budgets.first().toObject();
    QCOMPARE(verdict.value("source").toString(), QStringLiteral("baseline"));
    QCOMPARE(verdict.value("held").toBool(), code == int(WithinBudget));
    QCOMPARE(verdict.value("scope").toString(), QStringLiteral("total"));
    // A byte budget measures 3000 bytes whether it was written in bytes, KiB or per cent; time
    // budgets are not checked for their figure.
    if (budget.first() == "--growth-budget")
        QCOMPARE(verdict.value("measured").toInteger(), 3000);
}

void ReportBaselineTest::badBaseline_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QTest::newRow("syntax error") << QByteArray("{\n  \"format\": 4,\n  \"rows\" []\n}\n")
                                  << "ist kein gültiges JSON: Zeile 3, Spalte 10";
    // The report of the wrong format, as a pipeline that kept --format csv would pass it.
    QTest::newRow("a CSV report") << QByteArray("path,bytes,transfer_bytes\r\na.html,10,10\r\n")
                                  << "ist kein gültiges JSON: Zeile 1, Spalte 1: hier steht kein "
                                     "gültiger Wert.";
    // This is valid JSON, but it does not have the shape of a report; the list below is valid JSON
    // too, but it is not an object.
    QTest::newRow("not a report") << QByteArray(R"({"budgets": []})")
                                  << "ist kein JSON-Bericht von Ladeuhr";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "ist kein JSON-Bericht von Ladeuhr";
    QTest::newRow("format 1")
        << QByteArray(R"({"format": 1, "program": "Ladeuhr 1.5.100", "rows": [], "totals": {}})")
        << "hat das Format 1; verglichen wird ab Format 2";
    // Empty content means no file is written, so the baseline path does not exist.
    QTest::newRow("missing") << QByteArray() << "konnte nicht gelesen werden";
}

void ReportBaselineTest::badBaseline()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    makeSite(dir.path() + "/site");
    const QString baseline = dir.path() + "/alt.json";
    if (!content.isEmpty())
        writeTextFile(baseline, content);
    const RunResult run =
        runWith({"--format", "json", "--baseline", baseline}, {bytes(dir.path() + "/site")});
    // A bad baseline is a usage error, not a budget verdict.
    QCOMPARE(run.code, int(UsageOrUnreadable));
    // Refused before the walk: no document at all.
    QCOMPARE(run.out, QByteArray());
    // The message begins with the baseline's path in quotes, so the user sees which file was
    // refused.
    QVERIFY2(run.err.startsWith("ladeuhr: Die Basis '" + bytes(baseline) + "' "),
             run.err.constData());
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

// Runs the slots with a QCoreApplication, since the tests need no widgets.
QTEST_GUILESS_MAIN(ReportBaselineTest)
#include "tst_report_baseline.moc"
