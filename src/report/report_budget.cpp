#include "report/report_budget.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/format/rounding.h"
#include "report/report_document.h"

namespace {

// Doubles, not integers: a download time far beyond any budget still compares correctly.
bool over(double seconds, qint64 budget)
{
    return roundHalfEven(seconds) > static_cast<double>(budget);
}

} // namespace

BudgetCheck checkBudgets(const ReportRows& rows, const ReportSettings& settings,
                         const LoadTotals& totals)
{
    BudgetCheck check;
    if (settings.fileBudgetSeconds) {
        const qint64 budget = *settings.fileBudgetSeconds;
        for (int index = 0; index < rows.count(); ++index) {
            const FileRow& row = rows.row(index);
            if (row.length == NotMeasured || !over(row.seconds, budget))
                continue;
            check.exceeded = true;
            check.messages.append(QStringLiteral("Über dem Budget je Datei (%1): %2 für %3 %4")
                                      .arg(FormatDauer(static_cast<double>(budget)),
                                           rows.text(index, FileListModel::DurationColumn),
                                           rows.text(index, FileListModel::SizeColumn),
                                           escapeName(row.path, ControlEscape::All)));
        }
    }
    const bool totalOver = settings.budgetSeconds && over(totals.seconds, *settings.budgetSeconds);
    if (totalOver) {
        check.exceeded = true;
        check.messages.append(QStringLiteral("Über dem Gesamtbudget (%1): %2")
                                  .arg(FormatDauer(static_cast<double>(*settings.budgetSeconds)),
                                       totalsLine(totals, rows.count())));
    } else if (check.exceeded) {
        check.messages.append(totalsLine(totals, rows.count()));
    }
    return check;
}
