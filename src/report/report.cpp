#include "report/report.h"

#include "report/report_budget.h"
#include "report/report_document.h"
#include "report/report_rows.h"
#include "report/walk_progress.h"

#include <QString>

#include <algorithm>

int runReport(const ReportSettings& settings, const QList<QByteArray>& paths,
              const ReportStreams& streams)
{
    const auto sayError = [&streams](const QString& text) {
        streams.error(QByteArray("ladeuhr: ") + text.toUtf8() + '\n');
    };

    WalkProgress progress(streams.error, streams.errorIsTerminal);
    ReportRows rows;
    rows.take(
        paths, settings,
        [&progress](qsizetype entries, const QByteArray& folder) {
            progress.update(entries, folder);
        },
        [&progress](qint64 done, qint64 total) { progress.compressing(done, total); });
    progress.finish();
    for (const QString& problem : rows.problems())
        sayError(problem);

    // Every row counts, as in the window with all rows selected.
    ReportDocument document{rows, settings, ReportTotals::of(rows), {}};
    document.budgets = checkBudgets(rows, settings, document.totals);

    {
        ReportOutput out(streams.output);
        switch (settings.format) {
        case ReportFormat::Csv:
            writeCsvReport(document, out);
            break;
        case ReportFormat::Json:
            writeJsonReport(document, out);
            break;
        default:
            writeTextReport(document, out);
            break;
        }
    }

    for (const QString& message : budgetMessages(document.budgets, rows, settings, document.totals))
        sayError(message);
    if (!rows.problems().isEmpty())
        return UsageOrUnreadable;
    const bool exceeded = std::any_of(document.budgets.begin(), document.budgets.end(),
                                      [](const BudgetResult& budget) { return !budget.held; });
    return exceeded ? OverBudget : WithinBudget;
}
