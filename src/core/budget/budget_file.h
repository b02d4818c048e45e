#pragma once

#include "core/rows/resource_type.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The budget.json of Lighthouse and Lighthouse CI: a list of budgets, each for the pages its
// `path` matches, with limits on transfer size (KiB) and request count per resource type, and
// on timings.

// A budget's resource type: one of the request types, or all requests together.
struct BudgetResourceType
{
    bool total = false;
    ResourceType type = ResourceType::Other; // when not total
};

struct ResourceLimit
{
    BudgetResourceType resourceType;
    QString name; // as written: "script", "third-party", "total", …
    double budget = 0.0;
};

struct TimingLimit
{
    QString metric;
    double budget = 0.0;
};

struct Budget
{
    std::optional<QString> path;               // a robots.txt pattern; none matches every page
    std::vector<ResourceLimit> resourceSizes;  // KiB of transfer size
    std::vector<ResourceLimit> resourceCounts; // requests
    std::vector<TimingLimit> timings;          // milliseconds; need a browser to measure
};

using BudgetList = std::vector<Budget>;

// The budgets, or a German message saying what is wrong, as strict as Lighthouse is: unknown
// keys, unknown types or metrics, types named twice in one list, budgets that are not numbers
// (a unit written into them included) and malformed paths are errors.
std::variant<BudgetList, QString> parseBudgets(const QByteArray& json);
std::variant<BudgetList, QString> readBudgetFile(const QByteArray& path);

// The budget that applies to a page's path: the last one that matches, or none.
const Budget* budgetForPath(const BudgetList& budgets, const QString& path);
