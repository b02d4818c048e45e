#include "report/report.h"

#include "core/rows/load_totals.h"
#include "report/report_budget.h"
#include "report/report_document.h"
#include "report/report_rows.h"
#include "report/standard_output.h"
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
    LoadTotals totals;
    for (int index = 0; index < rows.count(); ++index)
        totals.add(rows.row(index));

    {
        ReportOutput out(streams.output);
        switch (settings.format) {
        case ReportFormat::Csv:
            writeCsvReport(rows, out);
            break;
        case ReportFormat::Json:
            writeJsonReport(rows, settings, totals, out);
            break;
        default:
            writeTextReport(rows, settings, totals, out);
            break;
        }
    }

    // A build job reads the exit code: a document cut short must not pass for a whole one. The
    // budgets are still judged, on what was measured.
    const int outputError = streams.finishOutput ? streams.finishOutput() : 0;
    if (outputError != 0)
        sayError(outputErrorMessage(outputError));
    const BudgetCheck budgets = checkBudgets(rows, settings, totals);
    for (const QString& message : budgets.messages)
        sayError(message);
    if (outputError != 0 || !rows.problems().isEmpty())
        return UsageOrUnreadable;
    return budgets.exceeded ? OverBudget : WithinBudget;
}
