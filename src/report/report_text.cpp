// The readable table: one line per row, the figures right-aligned, the name last so that
// long paths do not push the figures apart.

#include "report/report_document.h"

#include "core/format/name_escape.h"

#include <QLatin1Char>

#include <algorithm>

namespace {

constexpr FileListModel::Column FigureColumns[] = {
    FileListModel::SizeColumn, FileListModel::DateColumn, FileListModel::DurationColumn};

QString header(FileListModel::Column column)
{
    return FileListModel::columnTitle(column);
}

} // namespace

void writeTextReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out)
{
    qsizetype widths[3];
    for (int c = 0; c < 3; ++c)
        widths[c] = header(FigureColumns[c]).size();
    for (int index = 0; index < rows.count(); ++index) {
        // The date text has a fixed width; only size and duration vary.
        widths[0] = std::max(widths[0], rows.text(index, FileListModel::SizeColumn).size());
        widths[2] = std::max(widths[2], rows.text(index, FileListModel::DurationColumn).size());
    }
    widths[1] = std::max<qsizetype>(widths[1], 19);

    out << QStringLiteral("Verbindung: %1, Verfügbarkeit: %2 %\n\n")
               .arg(connectionText(settings))
               .arg(settings.availability);
    QString line;
    for (int c = 0; c < 3; ++c)
        line += header(FigureColumns[c]).rightJustified(widths[c]) + QStringLiteral("  ");
    out << line + header(FileListModel::PathColumn) + QLatin1Char('\n');
    for (int index = 0; index < rows.count(); ++index) {
        line.clear();
        for (int c = 0; c < 3; ++c)
            line +=
                rows.text(index, FigureColumns[c]).rightJustified(widths[c]) + QStringLiteral("  ");
        out << line + escapeName(rows.row(index).path, ControlEscape::All) + QLatin1Char('\n');
    }
    out << totalsLine(totals, rows.count()) + QLatin1Char('\n');
}
