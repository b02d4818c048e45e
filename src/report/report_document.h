#pragma once

#include "core/rows/load_totals.h"
#include "report/report_output.h"
#include "report/report_rows.h"
#include "report/report_settings.h"

#include <QString>

#include <functional>

// The three forms of a report. Each writes the whole document for the rows, which are all
// measured before the first byte goes out, so no document is cut short by a slow walk.
void writeTextReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out);
void writeCsvReport(const ReportRows& rows, ReportOutput& out);
// `moreFields` writes fields of its own after the problems, each starting with ",".
void writeJsonReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out,
                     const std::function<void(ReportOutput&)>& moreFields = {});

// The version of the JSON document's layout; it changes only when a field changes meaning or
// disappears.
inline constexpr int JsonReportFormat = 1;

// The connection as the text report names it: the profile's name, or the rate in bit/s.
QString connectionText(const ReportSettings& settings);
// The modification time as ISO 8601 in local time with its offset ("2003-03-05T14:07:09+01:00").
QString isoTime(qint64 secondsSinceEpoch);
// "Gesamt: 0:00:21 für 97,7 KB in 1 Datei"
QString totalsLine(const LoadTotals& totals, int rowCount);
