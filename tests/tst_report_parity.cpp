// Every format carries every fact of the document, each in its own spelling: one table of
// situations against the formats. A format or a fact without its cells fails the table, so a
// new one cannot slip past without someone saying how it shows there.

#include "file_tree_support.h"
#include "report/report_names.h"
#include "report/report_settings.h"
#include "report_run_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include <sys/stat.h>

namespace {

enum class Fact {
    FileOverBudget,
    MissingFile,
    FifoInPage,
    BudgetFileLimit,
    ControlCharacterName,
    ThirdPartyRequest,
    Milestones,
    BaselineChanges,
};
// FactCount is taken from the last enumerator. BaselineChanges is 7, so FactCount is 8, one for
// each entry of factNames. A fact appended after BaselineChanges is only counted once this line
// names it.
constexpr int FactCount = int(Fact::BaselineChanges) + 1;

// How one format shows one fact: the texts that must all appear in what it writes, or, where
// the format leaves the fact out on purpose, why; such a fact must then reach standard error
// when `onStandardError` names it.
struct Cell
{
    // Only shows and leftOut set this to true. A cell left default-initialised stays false, and
    // that is how a missing cell is caught before anything runs.
    bool given = false;
    QByteArrayList shows = {};
    // When this is non-null, the format omits the fact on purpose. The test then still checks
    // standard error, but returns before looking at shows.
    const char* leftOutBecause = nullptr;
};

// A cell whose texts must each turn up as a substring of standard output plus the step summary.
Cell shows(QByteArrayList texts)
{
    return {true, std::move(texts), nullptr};
}

// A cell that records why the format omits the fact; its shows list stays empty.
Cell leftOut(const char* reason)
{
    return {true, {}, reason};
}

struct Situation
{
    // Put in front of the --format option that everyFormatCarriesEveryFact appends.
    QStringList options;
    // Input paths handed to the run; empty where a --page option decides what is read.
    QList<QByteArray> paths;
    // What standard error says of it, whatever the format.
    QByteArray onStandardError;
    // One cell per format, indexed by ReportFormat value. An initialiser with fewer cells than
    // ReportFormatCount leaves the rest ungiven, so a format added later fails every fact until
    // its cells are written.
    std::array<Cell, ReportFormatCount> cells;
};

// Each fact's situation below `base`, and how each format must show it.
Situation situation(Fact fact, const QByteArray& base)
{
    // The same folder as a QString for the file helpers, while base stays bytes for the paths the
    // run receives.
    const QString root = QFile::decodeName(base);
    switch (fact) {
    case Fact::FileOverBudget:
        // A 200 KiB file run against the 0:00:05 per-file budget given below. klein.css, at 3
        // bytes, gives the run a second file.
        writeTextFile(root + "/site/gross.js", QByteArray(200 * 1024, 'x'));
        writeTextFile(root + "/site/klein.css", "p{}");
        return {{"--file-budget", "0:00:05"},
                {base + "/site"},
                "gross.js",
                {leftOut("the table for people; the verdicts go to standard error"),
                 leftOut("rows only"),
                 shows({"\"kind\": \"file-budget\"", "\"held\": false", "gross.js\"]"}),
                 shows({"Budget je Datei", "überschritten"}),
                 shows({"<failure type=\"Budget je Datei\"", "gross.js\""}),
                 shows({",title=Ladeuhr::Über dem Budget je Datei", "gross.js"}),
                 shows({"| Budget je Datei |", "❌ überschritten"})}};
    case Fact::MissingFile:
        writeTextFile(root + "/index.html", "<img src=weg.png>");
        // No input paths: the page alone decides what is read, and weg.png is never written.
        return {{"--page", root + "/index.html"},
                {},
                "weg.png",
                {leftOut("the table for people; problems go to standard error"),
                 leftOut("rows only"), shows({"\"kind\": \"missing\"", "weg.png"}),
                 shows({"class=\"note\"", "weg.png"}), shows({"<system-err>", "weg.png"}),
                 shows({"::warning title=Ladeuhr::", "weg.png"}),
                 leftOut("a comment on the figures; problems go to standard error")}};
    case Fact::FifoInPage:
        writeTextFile(root + "/index.html", "<link rel=stylesheet href=rohr.css>");
        // If no FIFO can be made, the empty Situation returned has no given cell, so the row fails
        // at the cell check instead of passing.
        if (::mkfifo((base + "/rohr.css").constData(), 0644) != 0)
            return {};
        return {{"--page", root + "/index.html"},
                {},
                "rohr.css",
                {leftOut("the table for people; problems go to standard error"),
                 shows({"rohr.css"}), shows({"\"kind\": \"not-a-regular-file\"", "rohr.css"}),
                 shows({"class=\"note\"", "rohr.css"}), shows({"<system-err>", "rohr.css"}),
                 shows({"::warning title=Ladeuhr::", "rohr.css"}),
                 leftOut("a comment on the figures; problems go to standard error")}};
    case Fact::BudgetFileLimit:
        writeTextFile(root + "/site/a.js", QByteArray(3 * 1024, 'x'));
        // A total budget of 1 against a 3 KiB file, so the budget file's limit is exceeded.
        writeTextFile(root + "/budget.json",
                      R"([{"resourceSizes": [{"resourceType": "total", "budget": 1}]}])");
        return {{"--budget-file", root + "/budget.json"},
                {base + "/site"},
                "der Budgetdatei",
                {leftOut("the table for people; the verdicts go to standard error"),
                 leftOut("rows only"), shows({"\"source\":\"budget-file\"", "\"held\":false"}),
                 shows({"Über dem Budget der Budgetdatei"}),
                 shows({"<failure type=\"Budgetdatei\""}),
                 shows({"::error title=Ladeuhr::Über dem Budget der Budgetdatei"}),
                 shows({"- ❌ Über dem Budget der Budgetdatei"})}};
    case Fact::ControlCharacterName:
        // Over a size budget, so that the formats for CI servers name the file too.
        writeTextFile(root + "/site/a\x1b[31mb.css", "p{}");
        // The 3-byte file "p{}" exceeds a budget of 1, so the CI formats name it next to the
        // escaped ESC.
        return {{"--file-size-budget", "1"},
                {base + "/site"},
                "a\\x1B[31mb.css",
                {shows({"a\\x1B[31mb.css"}), shows({"a\\x1B[31mb.css"}),
                 shows({"a\\u001b[31mb.css"}), shows({"a\\x1B[31mb.css"}),
                 shows({"a\\x1B[31mb.css"}), shows({"a\\x1B[31mb.css"}),
                 shows({"| a\\\\x1B\\[31mb\\.css |"})}};
    case Fact::ThirdPartyRequest:
        writeTextFile(root + "/index.html", "<script src=https://cdn.example/x.js></script>");
        // Neither an input path nor onStandardError is given: the page is the only input, and
        // standard error is not searched for this fact.
        return {{"--page", root + "/index.html"},
                {},
                {},
                {shows({"https://cdn.example/x.js"}), leftOut("CSV holds only the local files"),
                 shows({"\"url\":\"https://cdn.example/x.js\"", "\"type\":\"third-party\""}),
                 shows({"https://cdn.example/x.js"}),
                 leftOut("a test case per file read; another host's is never read"),
                 leftOut("annotations only for what is over a budget or a problem"),
                 leftOut("the slowest files are read ones; another host's is never read")}};
    case Fact::Milestones:
        writeTextFile(root + "/index.html", "<link rel=stylesheet href=a.css><p>x</p>");
        writeTextFile(root + "/a.css", "p{}");
        return {{"--page", root + "/index.html", "--profile", "Chrome Slow 4G"},
                {},
                {},
                {shows({"Darstellung möglich nach", "Seite geladen nach"}), leftOut("rows only"),
                 shows({"\"first_render_ms\":", "\"load_ms\":"}),
                 shows({"Darstellung möglich nach", "Seite geladen nach"}),
                 leftOut("a test case per file, with its own time"),
                 leftOut("annotations only for what is over a budget or a problem"),
                 leftOut("the totals and the slowest files; the waterfall is HTML's")}};
    case Fact::BaselineChanges: {
        // The baseline is the report's own JSON of the site before a file grew and one came.
        writeTextFile(root + "/site/a.css", "p{}");
        // This run has no summary path. Its standard output is stored unchanged as alt.json, so
        // the baseline is the program's own JSON.
        const RunResult before = runWith({"--format", "json"}, {base + "/site"});
        writeTextFile(root + "/alt.json", before.out);
        // a.css grows from 3 bytes ("p{}") to 12 bytes ("p{color:red}"), which the text format
        // shows as "+9 Byte".
        writeTextFile(root + "/site/a.css", "p{color:red}");
        // neu.js is new and holds 2000 bytes, more than the 1KiB growth budget of 1024 bytes.
        writeTextFile(root + "/site/neu.js", QByteArray(2000, 'x'));
        return {{"--baseline", root + "/alt.json", "--growth-budget", "1KiB"},
                {base + "/site"},
                "Über dem Wachstumsbudget",
                {shows({"Änderung", "neu.js", "+9 Byte", "Gegenüber der Basis: übertragen"}),
                 leftOut("rows only"),
                 shows({"\"baseline\": {", "\"change\":\"added\"", "\"change\":\"grown\"",
                        "\"source\":\"baseline\"", "\"held\":false"}),
                 shows({"Gegenüber der Basis", "<span class=\"mark\">neu</span>neu.js",
                        "<tr class=\"grown\">", "Über dem Wachstumsbudget"}),
                 shows({"name=\"Wachstumsbudget der Größe\"",
                        "<failure type=\"Wachstumsbudget der Größe\""}),
                 shows({"::error title=Ladeuhr::Über dem Wachstumsbudget",
                        "### Gegenüber der Basis", "| neu\\.js | 🆕 neu |"}),
                 shows({"### Gegenüber der Basis", "| neu\\.js | 🆕 neu |",
                        "- ❌ Über dem Wachstumsbudget"})}};
    }
    }
    // Reached only by a Fact without a case. Its cells are all ungiven, so the row fails at the
    // cell check.
    return {};
}

} // namespace

class ReportParityTest : public QObject
{
    Q_OBJECT

private slots:
    void everyFormatCarriesEveryFact_data();
    void everyFormatCarriesEveryFact();
};

void ReportParityTest::everyFormatCarriesEveryFact_data()
{
    QTest::addColumn<int>("fact");
    QTest::addColumn<int>("format");
    // The labels are in Fact order, one for each value; they only name the rows.
    static const char* const factNames[FactCount] = {
        "file over budget",       "missing file",        "fifo in page", "budget file limit",
        "control character name", "third-party request", "milestones",   "baseline changes"};
    // One row per pair of fact and format: 8 facts times ReportFormatCount formats.
    for (int fact = 0; fact < FactCount; ++fact) {
        for (int format = 0; format < ReportFormatCount; ++format) {
            QTest::addRow("%s, %s", factNames[fact], formatName(ReportFormat(format)))
                << fact << format;
        }
    }
}

void ReportParityTest::everyFormatCarriesEveryFact()
{
    QFETCH(int, fact);
    QFETCH(int, format);
    // A fresh folder for each row keeps one situation's files away from another's.
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QByteArray base = bytes(temporary.path());
    const Situation given = situation(Fact(fact), base);
    const Cell& cell = given.cells[std::size_t(format)];
    // Checked before the program runs, so a missing cell reports itself rather than failing on
    // some output search.
    QVERIFY2(cell.given, "no cell for this format and fact: say how the format shows it");

    const QByteArray summaryPath = base + "/summary.md";
    // An empty summary file is created first, because the program writes a step summary only into
    // a regular file that already exists. Each cell is checked against standard output plus this
    // file.
    writeTextFile(QFile::decodeName(summaryPath), {});
    const RunResult run =
        runWith(given.options + QStringList{"--format", formatName(ReportFormat(format))},
                given.paths, summaryPath);
    QByteArray written = run.out;
    QFile summary(QFile::decodeName(summaryPath));
    QVERIFY(summary.open(QIODevice::ReadOnly));
    written += summary.readAll();

    // A raw control character never leaves the program, in any format.
    QVERIFY2(!written.contains('\x1b'), written.constData());
    QVERIFY2(!run.err.contains('\x1b'), run.err.constData());
    // Checked for shown and left-out cells alike, since this runs before the early return below.
    if (!given.onStandardError.isEmpty())
        QVERIFY2(run.err.contains(given.onStandardError), run.err.constData());
    // A left-out fact has nothing to look for in the output; the standard-error checks above have
    // already run.
    if (cell.leftOutBecause)
        return;
    // Each text is a plain substring search. The failure message pairs the missing text with
    // everything that was written.
    for (const QByteArray& text : cell.shows)
        QVERIFY2(written.contains(text), qPrintable(QString::fromUtf8(text + "\n\n" + written)));
}

QTEST_GUILESS_MAIN(ReportParityTest)
#include "tst_report_parity.moc"
