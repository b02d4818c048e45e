// Page mode: a dropped page brings every file it loads, and the list shows how its load runs.

#include "ui/main_window/form1.h"

#include "core/format/millisecond_duration.h"
#include "core/format/name_escape.h"
#include "core/format/problem_text.h"
#include "core/page/page_load.h"
#include "core/page/page_url.h"
#include "core/rows/file_list_model.h"
#include "core/rows/resource_type.h"
#include "core/walk/file_system.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>

namespace {

bool isPage(const QByteArray& path)
{
    return resourceTypeForName(QByteArrayView(path).sliced(path.lastIndexOf('/') + 1)) ==
               ResourceType::Document &&
           !isFolder(path);
}

QString milestonesText(const Waterfall& waterfall)
{
    return QStringLiteral("Darstellung möglich nach %1 · Seite geladen nach %2")
        .arg(FormatDauerMillis(waterfall.firstRenderMs / 1000.0),
             FormatDauerMillis(waterfall.loadMs / 1000.0));
}

} // namespace

bool Form1::takePages(const QList<QByteArray>& paths)
{
    QList<QByteArray> pages;
    for (const QByteArray& path : paths) {
        if (isPage(path))
            pages.append(path);
    }
    if (pages.isEmpty())
        return false;

    // The first page's folder is the root, unless one above it is where its "/x" references
    // lead: the same root the report finds.
    const QByteArray& first = pages.first();
    pageRoot_ = first.left(std::max<qsizetype>(first.lastIndexOf('/'), 1));
    PageOptions options{pageRoot_, ScreenModel{}, PageInputLimit};
    PageCrawl crawl = crawlPages(pages, options);
    if (!crawl.suggestedRoot.isEmpty()) {
        pageRoot_ = crawl.suggestedRoot;
        options.root = pageRoot_;
        crawl = crawlPages(pages, options);
    }
    pageCrawl_ = std::make_unique<PageCrawl>(std::move(crawl));

    // In the order a browser meets them, the first on top: each row goes in at the top, so the
    // last is added first.
    model_->setSortingEnabled(false);
    const std::vector<PageResource>& resources = pageCrawl_->resources;
    for (auto it = resources.rbegin(); it != resources.rend(); ++it) {
        if (!it->isThirdParty())
            AddToList(it->path, readFileFacts(it->path));
    }
    flushNewRows();
    lastAddedPath_.clear();
    UserInfo(QStringLiteral("Seite eingetragen: ") + pathText(first));
    ChkSituation();

    // All the page's problems in one message, not one box for each.
    if (!pageCrawl_->problems.empty()) {
        showMessage(this,
                    QStringLiteral("Die Seite lädt nicht alles, was sie verlangt:\n\n") +
                        problemTexts(pageCrawl_->problems).join(QLatin1Char('\n')),
                    QMessageBox::Information);
    }
    return true;
}

void Form1::forgetPages()
{
    pageCrawl_.reset();
    waterfalls_.clear();
    model_->setWaterfallBars({});
    showOptionalColumns();
}

void Form1::simulatePageLoads()
{
    if (!pageCrawl_ || model_->rowCount() == 0) {
        waterfalls_.clear();
        return;
    }
    QHash<QByteArray, int> rowOfPath;
    rowOfPath.reserve(model_->rowCount());
    for (int row = 0; row < model_->rowCount(); ++row)
        rowOfPath.insert(model_->fileRow(row).path, row);

    WaterfallOptions options;
    options.bytesPerSecond = double(downloadBytesPerSecond());
    options.roundTripMs = preset_ ? preset_->roundTripMs : 0.0;
    waterfalls_ = simulatePages(
        *pageCrawl_,
        [&](int resource) -> qint64 {
            const int row = rowOfPath.value(pageCrawl_->resources[std::size_t(resource)].path, -1);
            if (row < 0 || model_->rowValues(row).length == NotMeasured)
                return -1;
            return model_->transferBytes(row);
        },
        options);

    // A file several pages load shows its bar in the first of them.
    std::vector<FileListModel::WaterfallBar> bars(std::size_t(model_->rowCount()));
    for (std::size_t p = 0; p < pageCrawl_->pages.size() && p < waterfalls_.size(); ++p) {
        const CrawledPage& page = pageCrawl_->pages[p];
        const Waterfall& waterfall = waterfalls_[p];
        // One scale for the page's bars: to its last byte, the icon's after the load included.
        double spanMs = waterfall.loadMs;
        for (const RequestTiming& timing : waterfall.requests)
            spanMs = std::max(spanMs, timing.endMs);
        for (std::size_t r = 0; r < page.requests.size() && r < waterfall.requests.size(); ++r) {
            if (!page.requests[r].isFile())
                continue; // a 404 has no row
            const PageResource& resource =
                pageCrawl_->resources[std::size_t(page.requests[r].resource)];
            const int row = resource.isThirdParty() ? -1 : rowOfPath.value(resource.path, -1);
            if (row < 0 || bars[std::size_t(row)].present)
                continue;
            const RequestTiming& timing = waterfall.requests[r];
            bars[std::size_t(row)] = {timing.startMs,
                                      timing.endMs,
                                      waterfall.firstRenderMs,
                                      waterfall.loadMs,
                                      timing.connection,
                                      true,
                                      spanMs};
        }
    }
    model_->setWaterfallBars(bars);
    showOptionalColumns();
}

void Form1::showPageMilestones()
{
    if (waterfalls_.empty()) {
        gesamtzeitLabel_->setToolTip(QString());
        return;
    }
    // The slowest page in the label, every page in the tooltip.
    std::size_t slowest = 0;
    QStringList perPage;
    for (std::size_t p = 0; p < waterfalls_.size(); ++p) {
        if (waterfalls_[p].loadMs > waterfalls_[slowest].loadMs)
            slowest = p;
        perPage.append(
            escapeName(pathBelowRoot(pageCrawl_->pages[p].path, pageRoot_), ControlEscape::All) +
            QStringLiteral(": ") + milestonesText(waterfalls_[p]));
    }
    gesamtzeitLabel_->setText(milestonesText(waterfalls_[slowest]));
    gesamtzeitLabel_->setToolTip(perPage.join(QLatin1Char('\n')));
}
