/*
 * Connects the page crawl to the report's rows: crawl follows the settings' pages, and each later
 * step looks the crawled resources up among the rows by their path. measuredPages and
 * documentPages turn each crawled page into its list of requests, using the rows' transfer sizes.
 * simulate feeds those sizes to the waterfall model. verdicts and loadVerdicts put the budget
 * results into German. crawl has to come first, and waterfalls_ stays empty until simulate runs:
 * before that no page carries a load and loadVerdicts yields nothing. Without pages active_ is
 * false, and the whole report stands as one page "/".
 */
#include "report/report_pages.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/page/page_load.h"
#include "core/page/page_url.h"
#include "core/rows/load_totals.h"
#include "core/rows/row_measuring.h"
#include "report/report_durations.h"

#include <cmath>

namespace {

QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

} // namespace

QHash<QByteArray, ResourceType> ReportPages::typesByPath() const
{
    return loadedTypes(crawl_);
}

void ReportPages::crawl(const ReportSettings& settings)
{
    // measuredPages, documentPages, verdicts and simulate all branch on active_; with no pages the
    // crawl is not run at all.
    active_ = !settings.pages.isEmpty();
    if (!active_)
        return;
    root_ = settings.pageRoot;
    const PageOptions options{root_, ScreenModel{settings.devicePixelRatio, settings.viewportWidth},
                              PageInputLimit};
    crawl_ = crawlPages(settings.pages, options);
}

QList<QByteArray> ReportPages::localFiles() const
{
    QList<QByteArray> files;
    // Third-party resources are left out, and the rest keep the order of crawl_.resources.
    for (const PageResource& resource : crawl_.resources) {
        if (!resource.isThirdParty())
            files.append(resource.path);
    }
    return files;
}

// Maps each row's path to its position; QHash::insert replaces, so a path on two rows keeps the
// later position.
QHash<QByteArray, int> ReportPages::rowIndex(const ReportRows& rows) const
{
    QHash<QByteArray, int> index;
    for (int i = 0; i < rows.count(); ++i)
        index.insert(rows.row(i).path, i);
    return index;
}

std::vector<MeasuredPage> ReportPages::measuredPages(const ReportRows& rows) const
{
    std::vector<MeasuredPage> pages;
    // Without pages, one page "/" holds a first-party request for each row that has both a length
    // and a transfer size and is no folder.
    if (!active_) {
        MeasuredPage whole{"/", QStringLiteral("/"), {}, {}};
        for (int i = 0; i < rows.count(); ++i) {
            const qint64 transfer = rows.transferBytes(i);
            // A folder is no request: a browser only ever asks for files.
            if (rows.row(i).length != NotMeasured && transfer != NotMeasured &&
                rows.type(i) != ResourceType::Folder)
                whole.requests.push_back({rows.type(i), false, transfer});
        }
        pages.push_back(std::move(whole));
        return pages;
    }
    const QHash<QByteArray, int> index = rowIndex(rows);
    for (std::size_t p = 0; p < crawl_.pages.size(); ++p) {
        const CrawledPage& crawled = crawl_.pages[p];
        MeasuredPage page{
            crawled.path, QString::fromUtf8(pathBelowRoot(crawled.path, root_)), {}, {}};
        // waterfalls_ is filled by simulate; before that, firstRenderMs keeps the value
        // MeasuredPage starts with.
        if (p < waterfalls_.size())
            page.firstRenderMs = waterfalls_[p].firstRenderMs;
        for (const int resourceIndex : crawled.resources) {
            const PageResource& resource = crawl_.resources[std::size_t(resourceIndex)];
            // A third-party request counts with its request type and zero bytes, since no row
            // measures it; a local request below uses the resource's type instead.
            if (resource.isThirdParty()) {
                page.requests.push_back({resource.requestType, true, 0});
                continue;
            }
            // A local resource gives no request when it has no row, when its row lacks a length or
            // a transfer size, or when it is a folder.
            const int row = index.value(resource.path, -1);
            if (row >= 0 && rows.row(row).length != NotMeasured &&
                rows.transferBytes(row) != NotMeasured && rows.type(row) != ResourceType::Folder)
                page.requests.push_back({resource.type, false, rows.transferBytes(row)});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<ReportPage> documentPages(const PageCrawl& crawl,
                                      const std::vector<Waterfall>& waterfalls,
                                      const QByteArray& root, const ReportTable& rows)
{
    std::vector<ReportPage> pages;
    QHash<QByteArray, int> index;
    for (int i = 0; i < rows.count(); ++i)
        index.insert(rows.row(i).path, i);
    for (std::size_t p = 0; p < crawl.pages.size(); ++p) {
        const CrawledPage& crawled = crawl.pages[p];
        ReportPage page;
        page.file = crawled.path;
        page.name = pathBelowRoot(crawled.path, root);
        // A page counts as loaded only when simulate produced a waterfall at its position;
        // otherwise loaded, firstRenderMs and loadMs keep the values ReportPage starts with.
        const Waterfall* waterfall = p < waterfalls.size() ? &waterfalls[p] : nullptr;
        if (waterfall) {
            page.loaded = true;
            page.firstRenderMs = waterfall->firstRenderMs;
            page.loadMs = waterfall->loadMs;
        }
        // The loop runs over the page's requests rather than its resources, so r stays the
        // position in waterfall->requests; skipping a 404 still advances r, which keeps later
        // timings matched to their own requests.
        for (std::size_t r = 0; r < crawled.requests.size(); ++r) {
            const PageRequest& crawledRequest = crawled.requests[r];
            if (!crawledRequest.isFile())
                continue; // a 404: it takes its time in the waterfall, but is no file
            const PageResource& resource = crawl.resources[std::size_t(crawledRequest.resource)];
            ReportPageRequest request;
            request.path = resource.path;
            request.name =
                resource.isThirdParty() ? resource.path : pathBelowRoot(resource.path, root);
            request.type = resource.type;
            request.requestType = resource.requestType;
            request.renderBlocking = crawledRequest.renderBlocking;
            if (waterfall && r < waterfall->requests.size()) {
                const RequestTiming& timing = waterfall->requests[r];
                request.timed = true;
                request.startMs = timing.startMs;
                request.responseMs = timing.responseStartMs;
                request.endMs = timing.endMs;
                request.connection = timing.connection;
            }
            if (resource.isThirdParty()) {
                ++page.thirdParty;
            } else {
                ++page.files;
                // A local file with no row gets row -1: it still counts in files, but adds nothing
                // to rows, totals or transferBytes. Example: rows with transfer sizes 10 and 20
                // plus one unmeasured row add 30 to transferBytes, while all three go into totals.
                request.row = index.value(resource.path, -1);
                if (request.row >= 0) {
                    page.rows.push_back(request.row);
                    page.totals.add(rows.row(request.row));
                    if (rows.transferBytes(request.row) != NotMeasured)
                        page.transferBytes += rows.transferBytes(request.row);
                }
            }
            page.requests.push_back(std::move(request));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<ReportPage> ReportPages::documentPages(const ReportRows& rows) const
{
    return active_ ? ::documentPages(crawl_, waterfalls_, root_, rows) : std::vector<ReportPage>{};
}

std::vector<ReportVerdict> ReportPages::verdicts(const BudgetOutcome& budgets) const
{
    std::vector<ReportVerdict> verdicts;
    // Each verdict keeps its BudgetVerdict and passes when the check did not find it over.
    for (const BudgetVerdict& verdict : budgets.verdicts) {
        // Without pages the budget file speaks of the whole report.
        verdicts.push_back({active_ ? pathBelowRoot(verdict.page, root_) : QByteArray(),
                            verdictMessage(verdict), !verdict.over, verdict});
    }
    return verdicts;
}

void ReportPages::simulate(const ReportRows& rows, const ReportSettings& settings)
{
    if (!active_)
        return;
    const QHash<QByteArray, int> index = rowIndex(rows);
    WaterfallOptions options;
    options.bytesPerSecond = double(settings.speed());
    options.roundTripMs = settings.roundTripMs;
    options.http = settings.http;
    options.connectionSetup = settings.connectionSetup;
    // simulatePages asks the callback for a resource's bytes. It gets -1 when no row matches or
    // the row is unmeasured; otherwise it gets the transfer size, or the row's length when that
    // size is NotMeasured.
    waterfalls_ = simulatePages(
        crawl_,
        [&](int resource) -> qint64 {
            const int row = index.value(crawl_.resources[std::size_t(resource)].path, -1);
            if (row < 0 || rows.row(row).length == NotMeasured)
                return -1;
            const qint64 transfer = rows.transferBytes(row);
            return transfer == NotMeasured ? rows.row(row).length : transfer;
        },
        options);
}

std::vector<ReportVerdict> ReportPages::loadVerdicts(const ReportSettings& settings) const
{
    std::vector<ReportVerdict> verdicts;
    // With --budget unset there are no verdicts. The loop also stops at the shorter of pages and
    // waterfalls, so before simulate it yields none either.
    if (!settings.budgetMs)
        return verdicts;
    // limit and load are milliseconds, and both are divided by 1000 for the message: a 3000 ms
    // budget and a 2450 ms load pass 3.0 and 2.45 to FormatDauerMillis.
    const double limit = double(*settings.budgetMs);
    for (std::size_t p = 0; p < crawl_.pages.size() && p < waterfalls_.size(); ++p) {
        const double load = waterfalls_[p].loadMs;
        const bool held =
            holds({BudgetMeasure::Time, BudgetScope::Page, BudgetSource::Option, limit}, load);
        const QByteArray page = pathBelowRoot(crawl_.pages[p].path, root_);
        verdicts.push_back({page,
                            QStringLiteral("%1 (%2): Seite '%3' geladen nach %4")
                                .arg(held ? QStringLiteral("Im Gesamtbudget")
                                          : QStringLiteral("Über dem Gesamtbudget"),
                                     FormatDauerMillis(limit / 1000.0), shown(page),
                                     FormatDauerMillis(load / 1000.0)),
                            held, std::nullopt});
    }
    return verdicts;
}
