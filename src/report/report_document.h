#pragma once

#include "core/budget/budget_check.h"
#include "core/rows/load_totals.h"
#include "report/report_baseline.h"
#include "report/report_budget.h"
#include "report/report_output.h"
#include "report/report_rows.h"
#include "report/report_settings.h"
#include "report/report_table.h"
#include "report/report_totals.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A run of rows that a document shows as one part: a page and the files it loads.
struct ReportGroup
{
    QByteArray name; // a page's path below the root, as the file system spells it
    std::vector<int> rows;
};

// A verdict that comes with its own German texts; `group` names the part it belongs to, or is
// empty for the whole report. A budget file's verdicts carry their figures for the formats that
// give them to machines.
struct ReportVerdict
{
    QByteArray group;
    QString text;
    bool held = true;
    std::optional<BudgetVerdict> fromFile = std::nullopt;
    // A growth budget's verdict against the baseline, with its figures.
    std::optional<GrowthVerdict> fromGrowth = std::nullopt;
};

// One request of a page: a local file with its row, or another host's address, and when it is
// requested and arrives once the page has been loaded.
struct ReportPageRequest
{
    QByteArray path;                         // absolute, or another host's URL
    QByteArray name;                         // below the root, or the URL
    ResourceType type = ResourceType::Other; // ThirdParty for another host's
    // What another host's request is for a browser (a script, an image, …).
    ResourceType requestType = ResourceType::Other;
    int row = -1; // a local file's row, -1 when it has none
    bool timed = false;
    double startMs = 0.0;
    double responseMs = 0.0;
    double endMs = 0.0;
    int connection = -1;
    bool renderBlocking = false;
};

// A page in page mode: its requests in the order a browser finds them, its milestones and the
// sums of its files.
struct ReportPage
{
    QByteArray file; // absolute
    QByteArray name; // below the root
    std::vector<ReportPageRequest> requests;
    bool loaded = false; // the milestones and the requests' times are known
    double firstRenderMs = 0.0;
    double loadMs = 0.0;
    LoadTotals totals; // the measured local files
    qint64 transferBytes = 0;
    int files = 0; // local requests
    int thirdParty = 0;
    std::vector<int> rows; // the rows of its local files
};

// Everything a report's document shows, measured and checked before the first byte goes out,
// so that no document is cut short by a slow walk and every format reads the same figures. The
// formats only render it: none recomputes a total, re-judges a budget or re-words a problem.
struct ReportDocument
{
    const ReportTable& rows;
    const ReportSettings& settings;
    ReportTotals totals;
    std::vector<BudgetResult> budgets = {};
    // Verdicts beyond the options' budgets: each page's load against --budget, then a budget
    // file's limits.
    std::vector<ReportVerdict> verdicts = {};
    // A budget file was given: its timings that need a browser, and its paths that match no page
    // (German notes that change no exit code, shown beside the problems by the formats that show
    // problems).
    bool budgetFile = false;
    QStringList uncheckedTimings = {};
    QStringList warnings = {};
    // The folder the rows are named from (rowName), absolute: the folder given, or the one
    // that holds every path given, or the root in page mode. Empty when rows keep their whole
    // paths, as in the window's export.
    QByteArray root = {};
    // --baseline: every file and page against the earlier report; the growth budgets' verdicts
    // are among `verdicts`.
    std::optional<BaselineDiff> baseline = std::nullopt;
    // Page mode: the root and each page.
    bool pageMode = false;
    QByteArray pageRoot = {};
    std::vector<ReportPage> pages = {};
};

// The forms of a report, each writing the whole document.
void writeReport(const ReportDocument& document, ReportFormat format, ReportOutput& out);
void writeTextReport(const ReportDocument& document, ReportOutput& out);
void writeCsvReport(const ReportDocument& document, ReportOutput& out);
void writeJsonReport(const ReportDocument& document, ReportOutput& out);
// One German HTML page with the totals, the budgets' verdicts, charts and the whole table.
void writeHtmlReport(const ReportDocument& document, ReportOutput& out);
// JUnit XML for CI servers; paths relative to the current folder.
void writeJunitReport(const ReportDocument& document, ReportOutput& out);
// GitHub workflow commands: an annotation per file and total over a budget and per problem.
void writeGithubReport(const ReportDocument& document, ReportOutput& out);
// The Markdown that a GitHub step summary gets: totals, budgets, the slowest files, and with a
// baseline the largest changes.
QByteArray githubSummary(const ReportDocument& document);
// The same Markdown as a document of its own, as a pull request's comment shows it.
void writeMarkdownReport(const ReportDocument& document, ReportOutput& out);

// The version of the JSON document's layout; it changes only when a field changes meaning or
// disappears.
inline constexpr int JsonReportFormat = 4;

// The connection as the text report names it: the profile's name, or the rate in bit/s, and a
// round trip when there is one.
QString connectionText(const ReportSettings& settings);
// "0:00:21 für 97,7 KB", or "( keine Auswahl )" while the time is 0, as the window's label.
QString loadTotalsText(const LoadTotals& load, bool milliseconds);
QString totalsText(const ReportTotals& totals, const ReportSettings& settings);
// "Gesamt: 0:00:21 für 97,7 KB in 1 Datei", with the transfer size when it is compressed.
QString totalsLine(const ReportTotals& totals, const ReportSettings& settings);
