#pragma once

#include "core/budget/budget_model.h"
#include "report/report_settings.h"
#include "report/report_table.h"
#include "report/report_totals.h"

#include <QStringList>

#include <vector>

enum class BudgetKind { Total, File, TotalSize, FileSize };

// One budget given and how the run stands against it. Times are compared exactly, in
// milliseconds to the microsecond, however the texts round them; sizes in transfer bytes.
struct BudgetResult
{
    BudgetKind kind = BudgetKind::Total;
    BudgetLimit budget;    // what the option limits, as every budget is judged
    qint64 limit = 0;      // milliseconds or bytes
    double measured = 0.0; // the total, or the largest file's value, in the same unit
    bool held = true;
    std::vector<int> offending; // the rows over a budget per file
};

// "budget", "file-budget", "size-budget", "file-size-budget": the option's name.
const char* budgetKindName(BudgetKind kind);
bool isTimeBudget(BudgetKind kind);
// The option's budget in the one model: a time or transfer bytes, over the total or each file.
BudgetLimit optionBudget(BudgetKind kind, qint64 limit);

std::vector<BudgetResult> checkBudgets(const ReportTable& rows, const ReportSettings& settings,
                                       const ReportTotals& totals);

// One thing over a budget, in German without the file's name: a file's row, or the total (-1).
struct BudgetFinding
{
    int row = -1;
    BudgetKind kind = BudgetKind::Total;
    QString message;
};

// The files' findings in the order of their rows, then the totals'.
std::vector<BudgetFinding> budgetFindings(const std::vector<BudgetResult>& budgets,
                                          const ReportTable& rows, const ReportSettings& settings,
                                          const ReportTotals& totals);

// "Gesamtbudget", "Budget je Datei", "Größenbudget", "Größenbudget je Datei".
QString budgetTitle(BudgetKind kind);
// The limit and the measured value (the total, or the largest file's) as the texts show them; a
// measured time over its limit with the digits that show it is.
QString budgetLimitText(const BudgetResult& budget, const ReportSettings& settings);
QString budgetMeasuredText(const BudgetResult& budget, const ReportSettings& settings);

// German lines for stderr: every file over a budget, then the totals.
QStringList budgetMessages(const std::vector<BudgetResult>& budgets, const ReportTable& rows,
                           const ReportSettings& settings, const ReportTotals& totals);
