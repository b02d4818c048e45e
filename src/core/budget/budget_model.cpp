/*
 * Judges a measured value against a budget limit, and gives the JSON names for each budget measure
 * and scope.
 */
#include "core/budget/budget_model.h"

bool holds(const BudgetLimit& budget, double measured)
{
    // Written as not-greater rather than <=, so a NaN measurement also holds; 100 against a limit
    // of 100 holds, 100,5 does not.
    return !(measured > budget.limit);
}

const char* budgetMeasureName(BudgetMeasure measure)
{
    switch (measure) {
    case BudgetMeasure::Time:
        return "time";
    case BudgetMeasure::TransferBytes:
        return "transfer-bytes";
    case BudgetMeasure::Requests:
        return "requests";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the first name.
    return "time";
}

const char* budgetScopeName(BudgetScope scope)
{
    switch (scope) {
    case BudgetScope::Total:
        return "total";
    case BudgetScope::File:
        return "file";
    case BudgetScope::Page:
        return "page";
    case BudgetScope::ResourceType:
        return "resource-type";
    }
    return "total";
}
