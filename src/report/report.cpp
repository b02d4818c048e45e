#include "report/report.h"

#include "core/rows/load_totals.h"
#include "report/report_budget.h"
#include "report/report_document.h"
#include "report/report_facts.h"
#include "report/report_rows.h"
#include "report/step_summary.h"
#include "report/walk_progress.h"

#include <QString>

int runReport(const ReportSettings& settings, const QList<QByteArray>& paths,
              const ReportStreams& streams)
{
    const auto sayError = [&streams](const QString& text) {
        streams.error(QByteArray("ladeuhr: ") + text.toUtf8() + '\n');
    };

    WalkProgress progress(streams.error, streams.errorIsTerminal);
    ReportRows rows;
    rows.take(paths, settings, [&progress](qsizetype entries, const QByteArray& folder) {
        progress.update(entries, folder);
    });
    progress.finish();
    for (const QString& problem : rows.problems())
        sayError(problem);

    // Every row counts, as in the window with all rows selected.
    const LoadTotals totals = tableTotals(rows);
    const BudgetCheck budgets = checkBudgets(rows, settings, totals);

    {
        ReportOutput out(streams.output);
        switch (settings.format) {
        case ReportFormat::Csv:
            writeCsvReport(rows, out);
            break;
        case ReportFormat::Json:
            writeJsonReport(rows, settings, totals, out);
            break;
        case ReportFormat::Html:
            writeHtmlReport(rows, settings, totals, budgets, out);
            break;
        case ReportFormat::Junit:
            writeJunitReport(rows, settings, totals, budgets, out);
            break;
        case ReportFormat::Github:
            writeGithubReport(rows, budgets, rows.problems(), out);
            break;
        default:
            writeTextReport(rows, settings, totals, out);
            break;
        }
    }

    if (settings.format == ReportFormat::Github && !streams.stepSummaryPath.isEmpty()) {
        if (const std::optional<QString> error = appendToSummary(
                streams.stepSummaryPath, githubSummary(rows, settings, totals, budgets)))
            sayError(*error);
    }
    for (const QString& message : budgets.messages)
        sayError(message);
    if (!rows.problems().isEmpty())
        return UsageOrUnreadable;
    return budgets.exceeded ? OverBudget : WithinBudget;
}
