#pragma once

#include "core/rows/load_totals.h"
#include "report/report_budget.h"
#include "report/report_output.h"
#include "report/report_rows.h"
#include "report/report_settings.h"
#include "report/report_table.h"

#include <QString>
#include <QStringList>

// The forms of a report. Each writes the whole document for the rows, which are all
// measured before the first byte goes out, so no document is cut short by a slow walk.
void writeTextReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out);
void writeCsvReport(const ReportTable& rows, ReportOutput& out);
void writeJsonReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out);

// One German HTML page with the totals, the budgets' verdicts, charts and the whole table.
void writeHtmlReport(const ReportTable& rows, const ReportSettings& settings,
                     const LoadTotals& totals, const BudgetCheck& budgets, ReportOutput& out);
// JUnit XML for CI servers; paths relative to the current folder.
void writeJunitReport(const ReportTable& rows, const ReportSettings& settings,
                      const LoadTotals& totals, const BudgetCheck& budgets, ReportOutput& out);
// GitHub workflow commands: an annotation per file and total over a budget and per problem.
void writeGithubReport(const ReportTable& rows, const BudgetCheck& budgets,
                       const QStringList& problems, ReportOutput& out);
// The Markdown that a GitHub step summary gets: totals, budgets, the slowest files.
QByteArray githubSummary(const ReportTable& rows, const ReportSettings& settings,
                         const LoadTotals& totals, const BudgetCheck& budgets);

// The version of the JSON document's layout; it changes only when a field changes meaning or
// disappears.
inline constexpr int JsonReportFormat = 1;

// The connection as the text report names it: the profile's name, or the rate in bit/s.
QString connectionText(const ReportSettings& settings);
// The modification time as ISO 8601 in local time with its offset ("2003-03-05T14:07:09+01:00").
QString isoTime(qint64 secondsSinceEpoch);
// "Gesamt: 0:00:21 für 97,7 KB in 1 Datei"
QString totalsLine(const LoadTotals& totals, int rowCount);
