#pragma once

#include "core/rows/load_totals.h"
#include "report/report_settings.h"
#include "report/report_table.h"

#include <QStringList>

#include <vector>

// One budget that was given, and whether the rows kept it.
struct BudgetVerdict
{
    QString name;     // "Gesamtbudget", "Budget je Datei"
    QString limit;    // "0:00:30"
    QString measured; // the total, or the slowest file
    bool held = true;
};

// One thing over a budget: a file, or the total (row -1).
struct BudgetFinding
{
    int row = -1;
    QString message; // German, without the file's name
};

// The budgets are compared in whole seconds, rounded as the duration texts round, so that a
// run fails exactly when a shown duration is greater than the budget.
struct BudgetCheck
{
    bool exceeded = false;
    // German lines for stderr: every file over its budget, then the total.
    QStringList messages;
    std::vector<BudgetVerdict> verdicts;
    // The files' findings in the order of their rows, then the totals'.
    std::vector<BudgetFinding> findings;
};

BudgetCheck checkBudgets(const ReportTable& rows, const ReportSettings& settings,
                         const LoadTotals& totals);
