/*
 * Judges a run against the time and size budgets its settings give and words the failures in
 * German. checkBudgets makes one BudgetResult per budget set: per-file budgets list their
 * offending rows and keep the largest value, total budgets keep the total's value. budgetFindings
 * and budgetMessages then turn the same results into texts, file by file and then for the totals.
 * Times are judged through budgetMilliseconds, and a time over its limit is written by
 * exceedingText with as many digits as it takes to look different from the limit.
 */
#include "report/report_budget.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/format/rounding.h"
#include "report/report_document.h"
#include "report/report_durations.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A time in milliseconds as a budget judges it: the exact time, to the microsecond. That is finer
// than any text shows, and coarser than the rounding of single precision, in which each row's
// time is kept: a file computed to take exactly its budget holds it. Doubles, not integers: a
// download time far beyond any budget still compares correctly.
double budgetMilliseconds(double seconds)
{
    // Rounds half to even on whole microseconds, then divides to milliseconds: 2.0004 s gives
    // 2000400 µs and so 2000.4 ms.
    return roundHalfEven(seconds * 1.0e6) / 1000.0;
}

// "0:00:02,000400": the last resort when even milliseconds round a time down to its limit.
QString microsecondText(double milliseconds)
{
    const double microseconds = roundHalfEven(milliseconds * 1000.0);
    // The microseconds within the current second; the whole seconds, (microseconds - rest) / 1e6,
    // go to appendFormatDauer.
    const double rest = std::fmod(microseconds, 1.0e6);
    std::string text;
    appendFormatDauer(text, (microseconds - rest) / 1.0e6);
    // Adding 1000000 and dropping the first digit pads the rest to six digits: a rest of 400 gives
    // "1000400" and then "000400".
    const std::string digits = std::to_string(static_cast<int>(rest) + 1000000);
    text += ',';
    text += digits.substr(1);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A time over its limit with enough digits to see that it is: the report's own digits where
// they already differ from the limit's, else milliseconds, else microseconds.
QString exceedingText(double seconds, qint64 limitMs, bool millisecondTexts)
{
    const double limitSeconds = static_cast<double>(limitMs) / 1000.0;
    const QString shown = reportDurationText(seconds, millisecondTexts);
    // The shown text is kept when the time is not over its limit, or when it already reads
    // differently from the limit. Example: a limit of 2000 ms and 2.0004 s is over by 0.4 ms. If
    // both texts and both millisecond texts read the same, the microsecond text is what shows the
    // difference.
    if (!(budgetMilliseconds(seconds) > static_cast<double>(limitMs)) ||
        shown != reportDurationText(limitSeconds, millisecondTexts))
        return shown;
    const QString milliseconds = FormatDauerMillis(seconds);
    if (milliseconds != FormatDauerMillis(limitSeconds))
        return milliseconds;
    return microsecondText(budgetMilliseconds(seconds));
}

QString limitText(const BudgetResult& budget, bool millisecondTexts)
{
    // A size budget is written as a binary size. A time limit such as 1500 ms is written with
    // milliseconds even when the report shows seconds, because 1500 % 1000 is not 0.
    if (!isTimeBudget(budget.kind))
        return binarySize(static_cast<double>(budget.limit));
    // A budget finer than the shown seconds is named as it was given.
    return reportDurationText(static_cast<double>(budget.limit) / 1000.0,
                              millisecondTexts || budget.limit % 1000 != 0);
}

// What is over a budget per file, without the file's name, which each form writes its own way.
QString fileFinding(const BudgetResult& budget, const QString& limit, const ReportTable& rows,
                    int index)
{
    // File is the per-file time budget and uses the row's seconds and length. Any other kind that
    // reaches here is the per-file size budget, which uses the row's transfer bytes.
    if (budget.kind == BudgetKind::File) {
        return QStringLiteral("Über dem Budget je Datei (%1): %2 für %3")
            .arg(limit,
                 exceedingText(double(rows.row(index).seconds), budget.limit,
                               rows.millisecondTexts()),
                 binarySize(static_cast<double>(rows.row(index).length)));
    }
    return QStringLiteral("Über dem Größenbudget je Datei (%1): %2 übertragen")
        .arg(limit, binarySize(static_cast<double>(rows.transferBytes(index))));
}

QString totalFinding(const BudgetResult& budget, const QString& limit,
                     const ReportSettings& settings, const ReportTotals& totals)
{
    // Total is the time budget over the whole load; any other kind here is the total size budget.
    if (budget.kind == BudgetKind::Total) {
        const bool ms = settings.millisecondTexts;
        const QString exact = exceedingText(totals.load.seconds, budget.limit, ms);
        // The total's own line shows the time rounded; when that hides why it failed, the
        // digits that show it come first.
        if (exact != reportDurationText(totals.load.seconds, ms)) {
            return QStringLiteral("Über dem Gesamtbudget (%1): %2; %3")
                .arg(limit, exact, totalsLine(totals, settings));
        }
        return QStringLiteral("Über dem Gesamtbudget (%1): %2")
            .arg(limit, totalsLine(totals, settings));
    }
    return QStringLiteral("Über dem Größenbudget (%1): %2 übertragen; %3")
        .arg(limit, binarySize(totals.transferBytes.value()), totalsLine(totals, settings));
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

BudgetLimit optionBudget(BudgetKind kind, qint64 limit)
{
    // Total maps to Time over Total, File to Time per File, TotalSize to TransferBytes over Total,
    // and FileSize to TransferBytes per File, all with Option as their source.
    return {isTimeBudget(kind) ? BudgetMeasure::Time : BudgetMeasure::TransferBytes,
            kind == BudgetKind::Total || kind == BudgetKind::TotalSize ? BudgetScope::Total
                                                                       : BudgetScope::File,
            BudgetSource::Option, static_cast<double>(limit)};
}

std::vector<BudgetResult> checkBudgets(const ReportTable& rows, const ReportSettings& settings,
                                       const ReportTotals& totals)
{
    std::vector<BudgetResult> results;
    // Rows whose length is NotMeasured are skipped. measured starts at 0, so with no measured row
    // it stays 0 and the budget holds. A per-file budget fails exactly when at least one row
    // fails.
    const auto perFile = [&](BudgetKind kind, qint64 limit, auto measure) {
        BudgetResult result{kind, optionBudget(kind, limit), limit, 0.0, true, {}};
        for (int index = 0; index < rows.count(); ++index) {
            if (rows.row(index).length == NotMeasured)
                continue;
            const double value = measure(index);
            result.measured = std::max(result.measured, value);
            if (!holds(result.budget, value))
                result.offending.push_back(index);
        }
        result.held = result.offending.empty();
        results.push_back(std::move(result));
    };
    // A total budget has no offending rows, so its held flag alone says whether it failed.
    const auto total = [&](BudgetKind kind, qint64 limit, double value) {
        const BudgetLimit budget = optionBudget(kind, limit);
        results.push_back({kind, budget, limit, value, holds(budget, value), {}});
    };
    // The results come in this order: file time, file size, total time, total size. Findings and
    // messages list the budgets in the same order.
    if (settings.fileBudgetMs) {
        perFile(BudgetKind::File, *settings.fileBudgetMs,
                [&](int index) { return budgetMilliseconds(double(rows.row(index).seconds)); });
    }
    if (settings.fileSizeBudgetBytes) {
        perFile(BudgetKind::FileSize, *settings.fileSizeBudgetBytes,
                [&](int index) { return static_cast<double>(rows.transferBytes(index)); });
    }
    if (settings.budgetMs)
        total(BudgetKind::Total, *settings.budgetMs, budgetMilliseconds(totals.load.seconds));
    if (settings.sizeBudgetBytes)
        total(BudgetKind::TotalSize, *settings.sizeBudgetBytes, totals.transferBytes.value());
    return results;
}

QString budgetTitle(BudgetKind kind)
{
    switch (kind) {
    case BudgetKind::File:
        return QStringLiteral("Budget je Datei");
    case BudgetKind::TotalSize:
        return QStringLiteral("Größenbudget");
    case BudgetKind::FileSize:
        return QStringLiteral("Größenbudget je Datei");
    default:
        return QStringLiteral("Gesamtbudget");
    }
}

QString budgetLimitText(const BudgetResult& budget, const ReportSettings& settings)
{
    return limitText(budget, settings.millisecondTexts);
}

QString budgetMeasuredText(const BudgetResult& budget, const ReportSettings& settings)
{
    if (!isTimeBudget(budget.kind))
        return binarySize(budget.measured);
    return exceedingText(budget.measured / 1000.0, budget.limit, settings.millisecondTexts);
}

std::vector<BudgetFinding> budgetFindings(const std::vector<BudgetResult>& budgets,
                                          const ReportTable& rows, const ReportSettings& settings,
                                          const ReportTotals& totals)
{
    std::vector<BudgetFinding> files;
    std::vector<BudgetFinding> sums;
    for (const BudgetResult& budget : budgets) {
        const QString limit = limitText(budget, settings.millisecondTexts);
        for (const int index : budget.offending)
            files.push_back({index, budget.kind, fileFinding(budget, limit, rows, index)});
        // A failed budget with no offending rows can only be a total budget, since a per-file
        // budget fails only through its rows. Held budgets and per-file budgets therefore get no
        // total finding.
        if (budget.held || !budget.offending.empty())
            continue;
        sums.push_back({-1, budget.kind, totalFinding(budget, limit, settings, totals)});
    }
    // The sort is stable, so one row over two budgets keeps the time finding before the size
    // finding. The totals' findings are appended after the sort, so they always come last.
    std::stable_sort(files.begin(), files.end(),
                     [](const BudgetFinding& a, const BudgetFinding& b) { return a.row < b.row; });
    files.insert(files.end(), sums.begin(), sums.end());
    return files;
}

QStringList budgetMessages(const std::vector<BudgetResult>& budgets, const ReportTable& rows,
                           const ReportSettings& settings, const ReportTotals& totals)
{
    QStringList messages;
    bool exceeded = false;
    bool totalNamed = false;
    const bool ms = settings.millisecondTexts;
    for (const BudgetResult& budget : budgets) {
        // The flag records any failed budget, including per-file ones, so the totals can still be
        // named at the end.
        exceeded = exceeded || !budget.held;
        const QString limit = limitText(budget, ms);
        for (const int index : budget.offending) {
            messages.append(fileFinding(budget, limit, rows, index) + QLatin1Char(' ') +
                            escapeName(rows.row(index).path, ControlEscape::All));
        }
        if (budget.held || !budget.offending.empty())
            continue;
        totalNamed = true;
        messages.append(totalFinding(budget, limit, settings, totals));
    }
    // When only per-file budgets failed, no total finding carried the totals line, so it is added
    // once on its own.
    if (exceeded && !totalNamed)
        messages.append(totalsLine(totals, settings));
    return messages;
}
