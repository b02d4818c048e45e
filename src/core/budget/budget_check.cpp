/*
 * Checks measured pages against parsed budgets and turns the results into German messages.
 * checkBudgets first lists the timing metrics that cannot be judged, then the budget paths that
 * match no page. Next it gives each page the budget budgetForPath picks and records one verdict
 * per size, count and first-render limit, whether over or not. The message functions only read the
 * BudgetOutcome that checkBudgets fills, and unmatchedPathMessages relies on its two unmatched
 * lists being filled in step.
 */
#include "core/budget/budget_check.h"

#include "core/budget/path_pattern.h"
#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/name_escape.h"

#include <algorithm>

#include <array>
#include <cmath>
#include <optional>

namespace {

struct Sum
{
    qint64 bytes = 0;
    qint64 count = 0;
};

struct PageSums
{
    std::array<Sum, ResourceTypeCount> byType;
    Sum total;

    const Sum& of(const BudgetResourceType& type) const
    {
        // total picks the sum over all requests; otherwise type.type indexes byType.
        return type.total ? total : byType[std::size_t(type.type)];
    }
};

PageSums sumsOf(const MeasuredPage& page)
{
    PageSums sums;
    // A request of another host counts as what it is and as third-party, as in Lighthouse.
    const auto add = [](Sum& sum, qint64 bytes) {
        sum.bytes += bytes;
        sum.count += 1;
    };
    for (const MeasuredRequest& request : page.requests) {
        // A request always counts in its own type and in the total, and a third-party request also
        // in the third-party bucket. A third-party script of 10,000 bytes adds 10,000 bytes and
        // one request to script, to third-party and to total.
        add(sums.byType[std::size_t(request.type)], request.transferBytes);
        if (request.thirdParty && request.type != ResourceType::ThirdParty)
            add(sums.byType[std::size_t(ResourceType::ThirdParty)], request.transferBytes);
        add(sums.total, request.transferBytes);
    }
    return sums;
}

} // namespace

bool BudgetOutcome::exceeded() const
{
    // Returns false when there are no verdicts at all, and true as soon as any limit is over.
    for (const BudgetVerdict& verdict : verdicts) {
        if (verdict.over)
            return true;
    }
    return false;
}

BudgetOutcome checkBudgets(const BudgetList& budgets, const std::vector<MeasuredPage>& pages)
{
    BudgetOutcome outcome;
    // If any page has a render estimate, first-contentful-paint timings are judged per page below,
    // so only the other metrics count as unchecked. With no estimate at all, every metric named is
    // listed, each once.
    const bool rendered = std::any_of(pages.begin(), pages.end(), [](const MeasuredPage& page) {
        return page.firstRenderMs.has_value();
    });
    for (const Budget& budget : budgets) {
        for (const TimingLimit& timing : budget.timings) {
            if (rendered && timing.metric == QLatin1String(FirstRenderMetric))
                continue;
            if (!outcome.uncheckedTimings.contains(timing.metric))
                outcome.uncheckedTimings.append(timing.metric);
        }
    }
    for (std::size_t index = 0; index < budgets.size(); ++index) {
        const std::optional<QString>& path = budgets[index].path;
        // A budget without a path is meant for every page there is, however few.
        if (!path)
            continue;
        const bool matched =
            std::any_of(pages.begin(), pages.end(), [&path](const MeasuredPage& page) {
                return pathMatches(page.budgetPath, *path);
            });
        // unmatchedBudgets and unmatchedPaths are appended together, so their entries correspond
        // by position.
        if (!matched) {
            outcome.unmatchedBudgets.push_back(int(index));
            outcome.unmatchedPaths.append(*path);
        }
    }
    for (const MeasuredPage& page : pages) {
        // The last budget whose path matches wins, and a page that no budget matches gets no
        // verdicts.
        const Budget* budget = budgetForPath(budgets, page.budgetPath);
        if (!budget)
            continue;
        const PageSums sums = sumsOf(page);
        // A page's total is a limit on the page; a type's on that type's requests in it.
        const auto scope = [](const ResourceLimit& limit) {
            return limit.resourceType.total ? BudgetScope::Page : BudgetScope::ResourceType;
        };
        for (const ResourceLimit& limit : budget->resourceSizes) {
            const qint64 bytes = sums.of(limit.resourceType).bytes;
            // Budget file sizes are in KiB, so a budget of 100 becomes a model limit of 102400
            // bytes, while the verdict keeps 100 as written.
            const BudgetLimit model{BudgetMeasure::TransferBytes, scope(limit),
                                    BudgetSource::BudgetFile, limit.budget * 1024.0};
            outcome.verdicts.push_back(
                {page.page, limit.name, model, limit.budget, bytes, !holds(model, double(bytes))});
        }
        for (const ResourceLimit& limit : budget->resourceCounts) {
            const qint64 count = sums.of(limit.resourceType).count;
            const BudgetLimit model{BudgetMeasure::Requests, scope(limit), BudgetSource::BudgetFile,
                                    limit.budget};
            outcome.verdicts.push_back(
                {page.page, limit.name, model, limit.budget, count, !holds(model, double(count))});
        }
        for (const TimingLimit& timing : budget->timings) {
            // Only first-contentful-paint is judged, and only on a page with a render estimate;
            // the other metrics were already listed as unchecked.
            if (!page.firstRenderMs || timing.metric != QLatin1String(FirstRenderMetric))
                continue;
            const double ms = *page.firstRenderMs;
            const BudgetLimit model{BudgetMeasure::Time, BudgetScope::Page,
                                    BudgetSource::BudgetFile, double(timing.budget)};
            // measured holds the time rounded to whole milliseconds, 1234.6 becoming 1235, while
            // measuredMs keeps it exact for the message.
            outcome.verdicts.push_back({page.page, timing.metric, model, double(timing.budget),
                                        qint64(std::llround(ms)), !holds(model, ms), ms});
        }
    }
    return outcome;
}

QString verdictMessage(const BudgetVerdict& verdict)
{
    if (verdict.budget.measure == BudgetMeasure::Time) {
        return QStringLiteral("%1 der Budgetdatei: Seite '%2', %3 (Darstellung möglich, eine "
                              "Schätzung allein aus dem Netz): %4 ms, erlaubt %5 ms")
            .arg(verdict.over ? QStringLiteral("Über dem Budget") : QStringLiteral("Im Budget"),
                 escapeName(verdict.page, ControlEscape::All),
                 resourceTypeWord(verdict.resourceType.toUtf8()),
                 germanFixed(verdict.measuredMs, 3, true), germanFixed(verdict.limit, 3, true));
    }
    // Any measure that is neither a time nor a size is a request count.
    const bool size = verdict.budget.measure == BudgetMeasure::TransferBytes;
    // Sizes show KiB and exact bytes, as in the header's example of 123392 bytes as 120,5 KiB,
    // with the singular Byte only for exactly one.
    const QString measured =
        size ? QStringLiteral("%1 KiB (%2 %3)")
                   .arg(germanFixed(double(verdict.measured) / 1024.0, 1, true))
                   .arg(verdict.measured)
                   .arg(verdict.measured == 1 ? QStringLiteral("Byte") : QStringLiteral("Bytes"))
             : countText(verdict.measured, CountedNoun::Request);
    const QString limit =
        germanFixed(verdict.limit, 3, true) + QLatin1Char(' ') +
        (size ? QStringLiteral("KiB") : countNoun(verdict.limit, CountedNoun::Request));
    return QStringLiteral("%1 der Budgetdatei: Seite '%2', %3 %4: %5, erlaubt %6")
        .arg(verdict.over ? QStringLiteral("Über dem Budget") : QStringLiteral("Im Budget"),
             escapeName(verdict.page, ControlEscape::All),
             resourceTypeWord(verdict.resourceType.toUtf8()),
             size ? QStringLiteral("Größe") : QStringLiteral("Anzahl"), measured, limit);
}

const char FirstRenderMetric[] = "first-contentful-paint";

QStringList unmatchedPathMessages(const BudgetOutcome& outcome)
{
    QStringList messages;
    for (qsizetype i = 0; i < outcome.unmatchedPaths.size(); ++i) {
        messages.append(QStringLiteral("Warnung: Der Pfad \"%1\" der Budgetdatei (budgets[%2]) "
                                       "passt zu keiner Seite; seine Grenzen werden nicht geprüft.")
                            .arg(escapeText(outcome.unmatchedPaths[i]))
                            .arg(outcome.unmatchedBudgets[std::size_t(i)]));
    }
    return messages;
}

QString uncheckedTimingsMessage(const BudgetOutcome& outcome)
{
    // Returns an empty string, not a message, when no unchecked timing was recorded.
    if (outcome.uncheckedTimings.isEmpty())
        return {};
    return QStringLiteral("Hinweis: Zeitbudgets (%1) lassen sich ohne Browser nicht messen und "
                          "werden nicht geprüft.")
        .arg(outcome.uncheckedTimings.join(u", "));
}
