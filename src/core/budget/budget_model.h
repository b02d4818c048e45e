#pragma once

// Every budget, whether an option or a budget file gave it, is a limit on one measure over one
// scope, and one function judges them all: the same figures under the same limit get the same
// verdict, whichever way the limit was written.

enum class BudgetMeasure {
    Time,          // milliseconds
    TransferBytes, // the bytes a server sends
    Requests,
};

enum class BudgetScope {
    Total,        // everything the report measured
    File,         // each file on its own
    Page,         // each page with everything it loads
    ResourceType, // each page's requests of one type
};

// A baseline's growth limits the change of a measure since the baseline: its limit and the value
// it is held against are both differences.
enum class BudgetSource { Option, BudgetFile, Baseline };

struct BudgetLimit
{
    BudgetMeasure measure = BudgetMeasure::Time;
    BudgetScope scope = BudgetScope::Total;
    BudgetSource source = BudgetSource::Option;
    double limit = 0.0; // milliseconds, bytes or requests
};

// The verdict: a value exactly at its limit holds it, since the budget allows that much.
bool holds(const BudgetLimit& budget, double measured);

// "time", "transfer-bytes", "requests" and "total", "file", "page", "resource-type", as JSON
// names them.
const char* budgetMeasureName(BudgetMeasure measure);
const char* budgetScopeName(BudgetScope scope);
