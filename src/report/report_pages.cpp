#include "report/report_pages.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/page/page_url.h"
#include "core/rows/load_totals.h"
#include "core/rows/row_measuring.h"
#include "report/report_durations.h"

#include <QSet>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        MeasuredPage whole{"/", QStringLiteral("/"), {}};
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
    for (const CrawledPage& crawled : crawl_.pages) {
        MeasuredPage page{crawled.path, QString::fromUtf8(pathBelowRoot(crawled.path, root_)), {}};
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
            for (const int resourceIndex : crawled.resources) {
                const PageResource& resource = crawl_.resources[std::size_t(resourceIndex)];
                QJsonObject file;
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

void ReportPages::writeText(ReportOutput& out, const ReportRows& rows) const
{
    if (!active_)
        return;
    const QHash<QByteArray, int> index = rowIndex(rows);
    out << QStringLiteral("\nSeiten (Stammordner %1):\n").arg(shown(root_));
    // Each address once, in the order met; a page may load tens of thousands of them.
    QStringList thirdParty;
    QSet<QByteArray> listed;
    for (const CrawledPage& crawled : crawl_.pages) {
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
            if (row >= 0)
                figures.totals.add(rows.row(row));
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
    }
    if (thirdParty.isEmpty())
        return;
    out << QStringLiteral("\nVon anderen Hosts (nicht geladen, ohne Ladezeit):\n");
    for (const QString& url : thirdParty)
        out << QStringLiteral("  %1\n").arg(url);
}
