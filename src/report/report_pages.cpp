#include "report/report_pages.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/page/page_load.h"
#include "core/page/page_url.h"
#include "core/rows/load_totals.h"
#include "core/rows/row_measuring.h"
#include "report/report_durations.h"

#include <QSet>

#include <QJsonArray>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

QByteArray compact(const QJsonValue& value)
{
    QJsonArray wrapper{value};
    const QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

// Milliseconds to the microsecond: finer than any network measures, and stable in print.
double roundedMs(double ms)
{
    return std::round(ms * 1000.0) / 1000.0;
}

// "1234,5": milliseconds with one decimal and the German comma.
QString millisecondsText(double ms)
{
    return QString::number(ms, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

struct PageFigures
{
    LoadTotals totals;
    qint64 transferBytes = 0;
    int files = 0;
    int thirdParty = 0;
};

} // namespace

QHash<QByteArray, ResourceType> ReportPages::typesByPath() const
{
    QHash<QByteArray, ResourceType> types;
    for (const PageResource& resource : crawl_.resources) {
        if (!resource.isThirdParty())
            types.insert(resource.path, resource.type);
    }
    return types;
}

void ReportPages::crawl(const ReportSettings& settings)
{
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
    for (const PageResource& resource : crawl_.resources) {
        if (!resource.isThirdParty())
            files.append(resource.path);
    }
    return files;
}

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
        if (p < waterfalls_.size())
            page.firstRenderMs = waterfalls_[p].firstRenderMs;
        for (const int resourceIndex : crawled.resources) {
            const PageResource& resource = crawl_.resources[std::size_t(resourceIndex)];
            if (resource.isThirdParty()) {
                page.requests.push_back({resource.requestType, true, 0});
                continue;
            }
            const int row = index.value(resource.path, -1);
            if (row >= 0 && rows.row(row).length != NotMeasured &&
                rows.transferBytes(row) != NotMeasured && rows.type(row) != ResourceType::Folder)
                page.requests.push_back({resource.type, false, rows.transferBytes(row)});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<ReportGroup> ReportPages::groups(const ReportRows& rows) const
{
    std::vector<ReportGroup> groups;
    if (!active_)
        return groups;
    const QHash<QByteArray, int> index = rowIndex(rows);
    for (const CrawledPage& crawled : crawl_.pages) {
        ReportGroup group{pathBelowRoot(crawled.path, root_), {}};
        for (const int resourceIndex : crawled.resources) {
            const PageResource& resource = crawl_.resources[std::size_t(resourceIndex)];
            const int row = resource.isThirdParty() ? -1 : index.value(resource.path, -1);
            if (row >= 0)
                group.rows.push_back(row);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<ReportVerdict> ReportPages::verdicts(const BudgetOutcome& budgets) const
{
    std::vector<ReportVerdict> verdicts;
    for (const BudgetVerdict& verdict : budgets.verdicts) {
        // Without pages the budget file speaks of the whole report.
        verdicts.push_back({active_ ? pathBelowRoot(verdict.page, root_) : QByteArray(),
                            verdictMessage(verdict), !verdict.over});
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
    if (!settings.budgetMs)
        return verdicts;
    const double limit = double(*settings.budgetMs);
    for (std::size_t p = 0; p < crawl_.pages.size() && p < waterfalls_.size(); ++p) {
        const double load = waterfalls_[p].loadMs;
        const bool held = load <= limit;
        const QByteArray page = pathBelowRoot(crawl_.pages[p].path, root_);
        verdicts.push_back({page,
                            QStringLiteral("%1 (%2): Seite '%3' geladen nach %4")
                                .arg(held ? QStringLiteral("Im Gesamtbudget")
                                          : QStringLiteral("Über dem Gesamtbudget"),
                                     FormatDauerMillis(limit / 1000.0), shown(page),
                                     FormatDauerMillis(load / 1000.0)),
                            held});
    }
    return verdicts;
}

std::vector<ReportWaterfall> ReportPages::reportWaterfalls() const
{
    std::vector<ReportWaterfall> views;
    for (std::size_t p = 0; p < crawl_.pages.size() && p < waterfalls_.size(); ++p) {
        const CrawledPage& crawled = crawl_.pages[p];
        const Waterfall& waterfall = waterfalls_[p];
        ReportWaterfall view{
            pathBelowRoot(crawled.path, root_), {}, waterfall.firstRenderMs, waterfall.loadMs};
        for (std::size_t i = 0; i < crawled.requests.size(); ++i) {
            const PageRequest& request = crawled.requests[i];
            if (!request.isFile())
                continue;
            const PageResource& resource = crawl_.resources[std::size_t(request.resource)];
            const RequestTiming& timing = waterfall.requests[i];
            view.bars.push_back(
                {resource.isThirdParty() ? resource.path : pathBelowRoot(resource.path, root_),
                 resource.type, timing.startMs, timing.responseStartMs, timing.endMs,
                 timing.connection, request.renderBlocking});
        }
        views.push_back(std::move(view));
    }
    return views;
}

void ReportPages::writeJsonFields(ReportOutput& out, const ReportRows& rows,
                                  const ReportSettings& settings,
                                  const BudgetOutcome* budgets) const
{
    if (active_) {
        const QHash<QByteArray, int> index = rowIndex(rows);
        out << QByteArrayView(",\n  \"page_root\": ") << compact(shown(root_))
            << QByteArrayView(",\n  \"device_pixel_ratio\": ")
            << numberText(settings.devicePixelRatio) << QByteArrayView(",\n  \"viewport_width\": ")
            << QByteArray::number(settings.viewportWidth) << QByteArrayView(",\n  \"pages\": [");
        for (std::size_t p = 0; p < crawl_.pages.size(); ++p) {
            const CrawledPage& crawled = crawl_.pages[p];
            QJsonArray files;
            PageFigures figures;
            const Waterfall* waterfall = p < waterfalls_.size() ? &waterfalls_[p] : nullptr;
            // The page's requests are its files in the same order, with its 404s between them.
            std::size_t request = 0;
            for (std::size_t r = 0; r < crawled.resources.size(); ++r, ++request) {
                while (request < crawled.requests.size() && !crawled.requests[request].isFile())
                    ++request;
                const PageResource& resource = crawl_.resources[std::size_t(crawled.resources[r])];
                QJsonObject file;
                if (waterfall && request < waterfall->requests.size()) {
                    const RequestTiming& timing = waterfall->requests[request];
                    file.insert(QStringLiteral("start_ms"), roundedMs(timing.startMs));
                    file.insert(QStringLiteral("end_ms"), roundedMs(timing.endMs));
                    file.insert(QStringLiteral("connection"), timing.connection);
                    file.insert(QStringLiteral("render_blocking"),
                                crawled.requests[request].renderBlocking);
                }
                if (resource.isThirdParty()) {
                    ++figures.thirdParty;
                    file.insert(QStringLiteral("url"), shown(resource.path));
                    file.insert(QStringLiteral("type"), QLatin1String("third-party"));
                    file.insert(QStringLiteral("request_type"),
                                QLatin1String(resourceTypeName(resource.requestType)));
                } else {
                    ++figures.files;
                    file.insert(QStringLiteral("path"), shown(resource.path));
                    file.insert(QStringLiteral("type"),
                                QLatin1String(resourceTypeName(resource.type)));
                    const int row = index.value(resource.path, -1);
                    if (row >= 0) {
                        figures.totals.add(rows.row(row));
                        if (rows.transferBytes(row) != NotMeasured)
                            figures.transferBytes += rows.transferBytes(row);
                    }
                }
                files.append(file);
            }
            QJsonObject totals;
            totals.insert(QStringLiteral("files"), figures.files);
            totals.insert(QStringLiteral("third_party"), figures.thirdParty);
            totals.insert(QStringLiteral("requests"), figures.files + figures.thirdParty);
            totals.insert(QStringLiteral("bytes"), double(figures.totals.size.value()));
            totals.insert(QStringLiteral("transfer_bytes"), double(figures.transferBytes));
            totals.insert(QStringLiteral("seconds"), figures.totals.seconds);
            totals.insert(QStringLiteral("text"),
                          loadTotalsText(figures.totals, settings.millisecondTexts));
            QJsonObject page;
            page.insert(QStringLiteral("page"), shown(crawled.path));
            page.insert(QStringLiteral("path"), shown(pathBelowRoot(crawled.path, root_)));
            page.insert(QStringLiteral("files"), files);
            page.insert(QStringLiteral("totals"), totals);
            if (waterfall) {
                page.insert(QStringLiteral("milestones"),
                            QJsonObject{{QStringLiteral("first_render_ms"),
                                         roundedMs(waterfall->firstRenderMs)},
                                        {QStringLiteral("load_ms"), roundedMs(waterfall->loadMs)}});
            }
            out << QByteArrayView(p == 0 ? "\n    " : ",\n    ") << compact(page);
        }
        out << QByteArrayView(crawl_.pages.empty() ? "]" : "\n  ]");
    }
    if (budgets) {
        out << QByteArrayView(",\n  \"timings_not_checked\": ")
            << compact(QJsonArray::fromStringList(budgets->uncheckedTimings))
            << QByteArrayView(",\n  \"warnings\": ")
            << compact(QJsonArray::fromStringList(unmatchedPathMessages(*budgets)));
    }
}

std::vector<QByteArray> budgetFileJsonEntries(const BudgetOutcome& budgets)
{
    std::vector<QByteArray> entries;
    for (const BudgetVerdict& verdict : budgets.verdicts) {
        const bool size = verdict.measure == BudgetVerdict::Measure::Size;
        QJsonObject object;
        if (verdict.measure == BudgetVerdict::Measure::Time) {
            object.insert(QStringLiteral("source"), QLatin1String("budget-file"));
            object.insert(QStringLiteral("kind"), QLatin1String("timing"));
            object.insert(QStringLiteral("page"), shown(verdict.page));
            object.insert(QStringLiteral("metric"), verdict.resourceType);
            object.insert(QStringLiteral("unit"), QLatin1String("ms"));
            object.insert(QStringLiteral("limit"), verdict.limit);
            object.insert(QStringLiteral("measured"), roundedMs(verdict.measuredMs));
            object.insert(QStringLiteral("held"), !verdict.over);
            entries.push_back(compact(object));
            continue;
        }
        object.insert(QStringLiteral("source"), QLatin1String("budget-file"));
        object.insert(QStringLiteral("kind"),
                      size ? QLatin1String("type-size") : QLatin1String("type-count"));
        object.insert(QStringLiteral("page"), shown(verdict.page));
        object.insert(QStringLiteral("resource_type"), verdict.resourceType);
        object.insert(QStringLiteral("unit"),
                      size ? QLatin1String("KiB") : QLatin1String("requests"));
        object.insert(QStringLiteral("limit"), verdict.limit);
        object.insert(QStringLiteral("measured"),
                      size ? double(verdict.measured) / 1024.0 : double(verdict.measured));
        object.insert(size ? QStringLiteral("measured_bytes") : QStringLiteral("measured_requests"),
                      double(verdict.measured));
        object.insert(QStringLiteral("held"), !verdict.over);
        entries.push_back(compact(object));
    }
    return entries;
}

void ReportPages::writeWaterfallText(ReportOutput& out, const CrawledPage& crawled,
                                     const Waterfall& waterfall, qint64 transferBytes) const
{
    const int requests = int(crawled.resources.size());
    out << QStringLiteral("    Darstellung möglich nach %1 · Seite geladen nach %2 (%3, %4)\n")
               .arg(FormatDauerMillis(waterfall.firstRenderMs / 1000.0),
                    FormatDauerMillis(waterfall.loadMs / 1000.0),
                    requests == 1 ? QStringLiteral("1 Anfrage")
                                  : QStringLiteral("%1 Anfragen").arg(requests),
                    FormatBytes(transferBytes, 1, false));
    for (std::size_t i = 0; i < crawled.requests.size() && i < waterfall.requests.size(); ++i) {
        if (!crawled.requests[i].isFile())
            continue;
        const RequestTiming& timing = waterfall.requests[i];
        const PageResource& resource = crawl_.resources[std::size_t(crawled.requests[i].resource)];
        out << QStringLiteral("    %1 – %2 ms  %3\n")
                   .arg(millisecondsText(timing.startMs), 10)
                   .arg(millisecondsText(timing.endMs), 10)
                   .arg(shown(resource.isThirdParty() ? resource.path
                                                      : pathBelowRoot(resource.path, root_)));
    }
}

void ReportPages::writeText(ReportOutput& out, const ReportRows& rows) const
{
    if (!active_)
        return;
    const QHash<QByteArray, int> index = rowIndex(rows);
    out << QStringLiteral("\nSeiten (Stammordner %1):\n").arg(shown(root_));
    // Each address once, in the order met; a page may load tens of thousands of them.
    QStringList thirdParty;
    QSet<QByteArray> listed;
    for (std::size_t p = 0; p < crawl_.pages.size(); ++p) {
        const CrawledPage& crawled = crawl_.pages[p];
        PageFigures figures;
        for (const int resourceIndex : crawled.resources) {
            const PageResource& resource = crawl_.resources[std::size_t(resourceIndex)];
            if (resource.isThirdParty()) {
                ++figures.thirdParty;
                if (!listed.contains(resource.path)) {
                    listed.insert(resource.path);
                    thirdParty.append(shown(resource.path));
                }
                continue;
            }
            ++figures.files;
            const int row = index.value(resource.path, -1);
            if (row >= 0) {
                figures.totals.add(rows.row(row));
                if (rows.transferBytes(row) != NotMeasured)
                    figures.transferBytes += rows.transferBytes(row);
            }
        }
        QString line =
            QStringLiteral("  %1: %2 in %3")
                .arg(shown(pathBelowRoot(crawled.path, root_)),
                     QStringLiteral("%1 für %2")
                         .arg(reportDurationText(figures.totals.seconds, rows.millisecondTexts()),
                              FormatBytes(figures.totals.size.value(), 1, false)),
                     fileCountText(figures.files));
        if (figures.thirdParty > 0)
            line += QStringLiteral(", dazu %1 von anderen Hosts").arg(figures.thirdParty);
        out << line + QLatin1Char('\n');
        if (p < waterfalls_.size())
            writeWaterfallText(out, crawled, waterfalls_[p], figures.transferBytes);
    }
    if (thirdParty.isEmpty())
        return;
    out << QStringLiteral("\nVon anderen Hosts (nicht gelesen; im Ladeverlauf nur mit der "
                          "Umlaufzeit):\n");
    for (const QString& url : thirdParty)
        out << QStringLiteral("  %1\n").arg(url);
}
