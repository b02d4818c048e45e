#pragma once

#include "core/budget/budget_check.h"
#include "core/page/page_crawl.h"
#include "core/page/waterfall.h"
#include "report/report_document.h"
#include "report/report_rows.h"
#include "report/report_settings.h"

#include <QByteArray>
#include <QList>

#include <vector>

// Each crawled page as a document carries it: its requests (404s left out), the rows of its local
// files found by path in `rows`, and its load where `waterfalls` holds one. The report's pages
// and a page the window measured are written alike.
std::vector<ReportPage> documentPages(const PageCrawl& crawl,
                                      const std::vector<Waterfall>& waterfalls,
                                      const QByteArray& root, const ReportTable& rows);

// Page mode and budget files in the report: the crawl whose local files become the rows, each
// page's files and totals, and the pages as the budgets measure them.
class ReportPages
{
public:
    // Follows the settings' pages; without pages there is nothing to follow.
    void crawl(const ReportSettings& settings);
    bool active() const { return active_; }
    // The files of all pages, each once, in the order a browser meets them.
    QList<QByteArray> localFiles() const;
    const std::vector<Problem>& problems() const { return crawl_.problems; }

    // Each page with its requests; without pages the whole report as one page "/", so that a
    // budget file applies to it.
    std::vector<MeasuredPage> measuredPages(const ReportRows& rows) const;

    // Each page as the document carries it, with the rows of its local files and, once
    // simulated, its load; none without pages.
    std::vector<ReportPage> documentPages(const ReportRows& rows) const;
    const QByteArray& root() const { return root_; }
    // The budget file's verdicts in German, each with the page it belongs to.
    std::vector<ReportVerdict> verdicts(const BudgetOutcome& budgets) const;

    // Loads each page as the waterfall model does, with the rows' transfer sizes.
    void simulate(const ReportRows& rows, const ReportSettings& settings);
    const std::vector<Waterfall>& waterfalls() const { return waterfalls_; }
    // The root the crawl found better than the page's folder, when --root was not given.
    const QByteArray& suggestedRoot() const { return crawl_.suggestedRoot; }
    // Each page's load against --budget, in German; none without that budget.
    std::vector<ReportVerdict> loadVerdicts(const ReportSettings& settings) const;

    // The type each local file has by the references that load it.
    QHash<QByteArray, ResourceType> typesByPath() const;

private:
    QHash<QByteArray, int> rowIndex(const ReportRows& rows) const;

    bool active_ = false;
    QByteArray root_;
    PageCrawl crawl_;
    std::vector<Waterfall> waterfalls_; // one per crawled page, once simulated
};
