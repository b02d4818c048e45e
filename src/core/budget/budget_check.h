#pragma once

#include "core/budget/budget_file.h"
#include "core/budget/budget_model.h"
#include "core/rows/resource_type.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <vector>

// One request of a page as measured. Transfer size is what the budgets limit; where nothing is
// known about compression it is the file's size, and another host's files cost nothing here,
// since they are never fetched.
struct MeasuredRequest
{
    ResourceType type = ResourceType::Other; // what the request is (script, image, …)
    bool thirdParty = false;
    qint64 transferBytes = 0;
};

struct MeasuredPage
{
    QByteArray page;    // the file, for messages
    QString budgetPath; // "/" and the path below the root, what budget paths are matched against
    std::vector<MeasuredRequest> requests;
    // When the page can first be drawn, as the network allows it; nothing where no page was
    // loaded (a budget file over a folder).
    std::optional<double> firstRenderMs = {};
};

struct BudgetVerdict
{
    QByteArray page;
    QString resourceType; // as the budget file names it, or the timing's metric
    // The limit as the model judges it, in bytes, requests or milliseconds.
    BudgetLimit budget;
    double limit = 0.0;  // as written: KiB for sizes, requests for counts, milliseconds for times
    qint64 measured = 0; // bytes for sizes, requests for counts, whole milliseconds for times
    bool over = false;
    double measuredMs = 0.0; // a time as judged, exactly
};

struct BudgetOutcome
{
    std::vector<BudgetVerdict> verdicts; // every limit checked, over or not, page by page
    QStringList uncheckedTimings;        // each metric named once
    // The budgets whose path matches no page, by their place in the file: their limits are never
    // checked, which a typing error in a path would otherwise hide.
    std::vector<int> unmatchedBudgets;
    QStringList unmatchedPaths; // as written
    bool exceeded() const;
};

// The one timing the network alone can estimate: it is judged by the first render.
extern const char FirstRenderMetric[];

// Checks each page against the last budget whose path matches it; a page none matches has none.
BudgetOutcome checkBudgets(const BudgetList& budgets, const std::vector<MeasuredPage>& pages);

// "Über dem Budget der Budgetdatei: Seite '/site/index.html', script Größe: 120,5 KiB
// (123392 Bytes), erlaubt 100 KiB"
QString verdictMessage(const BudgetVerdict& verdict);
// One German warning for each budget whose path matches no page, naming it escaped.
QStringList unmatchedPathMessages(const BudgetOutcome& outcome);
// The note that timings need a browser, or empty when the budgets name none.
QString uncheckedTimingsMessage(const BudgetOutcome& outcome);
