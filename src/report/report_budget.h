#pragma once

#include "core/rows/load_totals.h"
#include "report/report_rows.h"
#include "report/report_settings.h"

#include <QStringList>

// The budgets are compared in whole seconds, rounded as the duration texts round, so that a
// run fails exactly when a shown duration is greater than the budget.
struct BudgetCheck
{
    bool exceeded = false;
    // German lines for stderr: every file over its budget, then the total.
    QStringList messages;
};

BudgetCheck checkBudgets(const ReportRows& rows, const ReportSettings& settings,
                         const LoadTotals& totals);
