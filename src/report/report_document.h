#pragma once

#include "report/report_budget.h"
#include "report/report_output.h"
#include "report/report_rows.h"
#include "report/report_settings.h"
#include "report/report_table.h"
#include "report/report_totals.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A run of rows that a document shows as one part: a page and the files it loads.
struct ReportGroup
{
    QByteArray name; // a page's path below the root, as the file system spells it
    std::vector<int> rows;
};

// A verdict that comes with its own German texts; `group` names the part it belongs to, or is
// empty for the whole report.
struct ReportVerdict
{
    QByteArray group;
    QString text;
    bool held = true;
};

// A page's load as the HTML report draws it: each request from its start to its last byte.
struct ReportWaterfallBar
{
    QByteArray name; // below the root, or another host's URL
    ResourceType type = ResourceType::Other;
    double startMs = 0.0;
    double responseMs = 0.0;
    double endMs = 0.0;
    int connection = -1;
    bool renderBlocking = false;
};

struct ReportWaterfall
{
    QByteArray page; // below the root
    std::vector<ReportWaterfallBar> bars;
    double firstRenderMs = 0.0;
    double loadMs = 0.0;
};

// Everything a report's document shows, measured and checked before the first byte goes out,
// so that no document is cut short by a slow walk and every format reads the same figures.
struct ReportDocument
{
    const ReportTable& rows;
    const ReportSettings& settings;
    ReportTotals totals;
    std::vector<BudgetResult> budgets;
    // Page mode and budget files bring their own parts: entries of the JSON budgets list
    // (compact JSON objects), JSON fields after the problems (each starting with ","), and lines
    // after the text table.
    std::vector<QByteArray> moreJsonBudgets;
    std::function<void(ReportOutput&)> moreJsonFields;
    std::function<void(ReportOutput&)> moreText;
    // The parts that formats for people and CI servers show one by one (a page each in page
    // mode); empty for one part of every row.
    std::vector<ReportGroup> groups;
    // Verdicts beyond the options' budgets, such as a budget file's, for those formats.
    std::vector<ReportVerdict> moreVerdicts;
    // German notes that change no exit code (a budget file's path that matches no page), shown
    // beside the problems by the formats that show problems.
    QStringList warnings = {};
    // Page mode: each page's waterfall and milestones.
    std::vector<ReportWaterfall> waterfalls = {};
};

// The forms of a report, each writing the whole document.
void writeTextReport(const ReportDocument& document, ReportOutput& out);
void writeCsvReport(const ReportDocument& document, ReportOutput& out);
void writeJsonReport(const ReportDocument& document, ReportOutput& out);
// One German HTML page with the totals, the budgets' verdicts, charts and the whole table.
void writeHtmlReport(const ReportDocument& document, ReportOutput& out);
// JUnit XML for CI servers; paths relative to the current folder.
void writeJunitReport(const ReportDocument& document, ReportOutput& out);
// GitHub workflow commands: an annotation per file and total over a budget and per problem.
void writeGithubReport(const ReportDocument& document, ReportOutput& out);
// The Markdown that a GitHub step summary gets: totals, budgets, the slowest files.
QByteArray githubSummary(const ReportDocument& document);

// The version of the JSON document's layout; it changes only when a field changes meaning or
// disappears.
inline constexpr int JsonReportFormat = 3;

// The connection as the text report names it: the profile's name, or the rate in bit/s, and a
// round trip when there is one.
QString connectionText(const ReportSettings& settings);
// "0:00:21 für 97,7 KB", or "( keine Auswahl )" while the time is 0, as the window's label.
QString loadTotalsText(const LoadTotals& load, bool milliseconds);
QString totalsText(const ReportTotals& totals, const ReportSettings& settings);
// "Gesamt: 0:00:21 für 97,7 KB in 1 Datei", with the transfer size when it is compressed.
QString totalsLine(const ReportTotals& totals, const ReportSettings& settings);
