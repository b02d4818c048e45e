#pragma once

#include "report/report_rows.h"
#include "report/report_settings.h"
#include "report/report_totals.h"

#include <QStringList>

#include <vector>

enum class BudgetKind { Total, File, TotalSize, FileSize };

// One budget given and how the run stands against it. Times are compared in the milliseconds
// the duration texts show (whole seconds where they show whole seconds), so that a run fails
// exactly when a shown duration is greater than the budget; sizes in transfer bytes.
struct BudgetResult
{
    BudgetKind kind = BudgetKind::Total;
    qint64 limit = 0;      // milliseconds or bytes
    double measured = 0.0; // the total, or the largest file's value, in the same unit
    bool held = true;
    std::vector<int> offending; // the rows over a budget per file
};

// "budget", "file-budget", "size-budget", "file-size-budget": the option's name.
const char* budgetKindName(BudgetKind kind);
bool isTimeBudget(BudgetKind kind);

std::vector<BudgetResult> checkBudgets(const ReportRows& rows, const ReportSettings& settings,
                                       const ReportTotals& totals);

// German lines for stderr: every file over a budget, then the totals.
QStringList budgetMessages(const std::vector<BudgetResult>& budgets, const ReportRows& rows,
                           const ReportSettings& settings, const ReportTotals& totals);
