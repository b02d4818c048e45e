#include "report/report_budget.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/format/rounding.h"
#include "report/report_document.h"
#include "report/report_durations.h"

#include <algorithm>

namespace {

// Doubles, not integers: a download time far beyond any budget still compares correctly.
double shownMilliseconds(double seconds, bool millisecondTexts)
{
    return millisecondTexts ? roundHalfEven(seconds * 1000.0) : roundHalfEven(seconds) * 1000.0;
}

QString limitText(const BudgetResult& budget, bool millisecondTexts)
{
    if (!isTimeBudget(budget.kind))
        return FormatBytes(static_cast<double>(budget.limit), 1, false);
    // A budget finer than the shown seconds is named as it was given.
    return reportDurationText(static_cast<double>(budget.limit) / 1000.0,
                              millisecondTexts || budget.limit % 1000 != 0);
}

} // namespace

const char* budgetKindName(BudgetKind kind)
{
    switch (kind) {
    case BudgetKind::File:
        return "file-budget";
    case BudgetKind::TotalSize:
        return "size-budget";
    case BudgetKind::FileSize:
        return "file-size-budget";
    default:
        return "budget";
    }
}

bool isTimeBudget(BudgetKind kind)
{
    return kind == BudgetKind::Total || kind == BudgetKind::File;
}

std::vector<BudgetResult> checkBudgets(const ReportRows& rows, const ReportSettings& settings,
                                       const ReportTotals& totals)
{
    std::vector<BudgetResult> results;
    const bool ms = settings.millisecondTexts;
    const auto perFile = [&](BudgetKind kind, qint64 limit, auto measure) {
        BudgetResult result{kind, limit, 0.0, true, {}};
        for (int index = 0; index < rows.count(); ++index) {
            if (rows.row(index).length == NotMeasured)
                continue;
            const double value = measure(index);
            result.measured = std::max(result.measured, value);
            if (value > static_cast<double>(limit))
                result.offending.push_back(index);
        }
        result.held = result.offending.empty();
        results.push_back(std::move(result));
    };
    const auto total = [&](BudgetKind kind, qint64 limit, double value) {
        results.push_back({kind, limit, value, !(value > static_cast<double>(limit)), {}});
    };
    if (settings.fileBudgetMs) {
        perFile(BudgetKind::File, *settings.fileBudgetMs,
                [&](int index) { return shownMilliseconds(rows.row(index).seconds, ms); });
    }
    if (settings.fileSizeBudgetBytes) {
        perFile(BudgetKind::FileSize, *settings.fileSizeBudgetBytes,
                [&](int index) { return static_cast<double>(rows.transferBytes(index)); });
    }
    if (settings.budgetMs)
        total(BudgetKind::Total, *settings.budgetMs, shownMilliseconds(totals.load.seconds, ms));
    if (settings.sizeBudgetBytes)
        total(BudgetKind::TotalSize, *settings.sizeBudgetBytes, totals.transferBytes.value());
    return results;
}

QStringList budgetMessages(const std::vector<BudgetResult>& budgets, const ReportRows& rows,
                           const ReportSettings& settings, const ReportTotals& totals)
{
    QStringList messages;
    bool exceeded = false;
    bool totalNamed = false;
    const bool ms = settings.millisecondTexts;
    for (const BudgetResult& budget : budgets) {
        exceeded = exceeded || !budget.held;
        const QString limit = limitText(budget, ms);
        for (const int index : budget.offending) {
            const QString name = escapeName(rows.row(index).path, ControlEscape::All);
            if (budget.kind == BudgetKind::File) {
                messages.append(QStringLiteral("Über dem Budget je Datei (%1): %2 für %3 %4")
                                    .arg(limit, rows.text(index, FileListModel::DurationColumn),
                                         rows.text(index, FileListModel::SizeColumn), name));
            } else {
                messages.append(
                    QStringLiteral("Über dem Größenbudget je Datei (%1): %2 übertragen %3")
                        .arg(limit,
                             FormatBytes(static_cast<double>(rows.transferBytes(index)), 1, false),
                             name));
            }
        }
        if (budget.held || !budget.offending.empty())
            continue;
        totalNamed = true;
        if (budget.kind == BudgetKind::Total) {
            messages.append(QStringLiteral("Über dem Gesamtbudget (%1): %2")
                                .arg(limit, totalsLine(totals, settings)));
        } else {
            messages.append(QStringLiteral("Über dem Größenbudget (%1): %2 übertragen; %3")
                                .arg(limit, FormatBytes(totals.transferBytes.value(), 1, false),
                                     totalsLine(totals, settings)));
        }
    }
    if (exceeded && !totalNamed)
        messages.append(totalsLine(totals, settings));
    return messages;
}
