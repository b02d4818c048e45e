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

QString budgetText(qint64 budget)
{
    return FormatDauer(static_cast<double>(budget));
}

} // namespace

BudgetCheck checkBudgets(const ReportTable& rows, const ReportSettings& settings,
                         const LoadTotals& totals)
{
    BudgetCheck check;
    if (settings.fileBudgetSeconds) {
        const qint64 budget = *settings.fileBudgetSeconds;
        BudgetVerdict verdict{QStringLiteral("Budget je Datei"), budgetText(budget),
                              QStringLiteral("0:00:00"), true};
        // The slowest row's time, not its index: asking the rows for another row than the
        // current one would put its path together again.
        float slowest = -1.0f;
        for (int index = 0; index < rows.count(); ++index) {
            const FileRow& row = rows.row(index);
            if (row.length == NotMeasured)
                continue;
            if (row.seconds > slowest) {
                slowest = row.seconds;
                verdict.measured = rows.text(index, FileListModel::DurationColumn);
            }
            if (!over(row.seconds, budget))
                continue;
            const QString message =
                QStringLiteral("Über dem Budget je Datei (%1): %2 für %3")
                    .arg(verdict.limit, rows.text(index, FileListModel::DurationColumn),
                         rows.text(index, FileListModel::SizeColumn));
            check.exceeded = true;
            verdict.held = false;
            check.findings.push_back({index, message});
            check.messages.append(message + QLatin1Char(' ') + escapeName(row.path, true));
        }
        check.verdicts.push_back(verdict);
    }
    const QString totalsText = totalsLine(totals, rows.count());
    if (settings.budgetSeconds) {
        const bool totalOver = over(totals.seconds, *settings.budgetSeconds);
        check.verdicts.push_back({QStringLiteral("Gesamtbudget"),
                                  budgetText(*settings.budgetSeconds), FormatDauer(totals.seconds),
                                  !totalOver});
        if (totalOver) {
            const QString message = QStringLiteral("Über dem Gesamtbudget (%1): %2")
                                        .arg(budgetText(*settings.budgetSeconds), totalsText);
            check.exceeded = true;
            check.findings.push_back({-1, message});
            check.messages.append(message);
            return check;
        }
    }
    if (check.exceeded)
        check.messages.append(totalsText);
    return check;
}
