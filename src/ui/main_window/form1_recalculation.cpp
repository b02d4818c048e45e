// The recalculation: every row's values, the totals over the selection, the counts.

#include "ui/main_window/form1.h"

#include "core/format/rounding.h"
#include "core/rows/file_list_model.h"
#include "core/rows/load_totals.h"
#include "ui/main_window/liste_view.h"
#include "ui/main_window/wait_cursor.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// How often the fresh read of a slider step is looked for.
constexpr int FreshFactsIntervalMs = 10;
// The progress bar shows how far the totals are only when they take long enough to be seen.
constexpr qint64 ProgressIntervalMs = 100;
// Below this many rows a click's recalculation reads the files at once (a few milliseconds).
constexpr int RowsReadOnTheSpot = 4096;

} // namespace

void Form1::ChkSituation()
{
    // Read now, this supersedes a slider step's read still under way.
    freshFacts_.reset();
    if (freshFactsTimer_)
        freshFactsTimer_->stop();

    WaitCursor waitCursor(this);
    model_->measureAll(downloadBytesPerSecond());
    showTotals();
    // Lengths read afresh may be new contents: their compressed sizes follow, mostly from the
    // cache.
    startTransferSizes();
}

void Form1::showTotals()
{
    SelectedCount = 0;
    LoadTotals totals;
    progress_->setRange(0, 100);
    const int rowCount = model_->rowCount();
    QElapsedTimer sinceProgress;
    sinceProgress.start();

    const std::vector<char> selected = liste_->selectedRowMask();
    for (int row = 0; row < rowCount; ++row) {
        if ((row & 4095) == 0 && sinceProgress.elapsed() >= ProgressIntervalMs) {
            progress_->setValue(static_cast<int>(roundHalfEven((row + 1) * 100.0 / rowCount)));
            sinceProgress.restart();
        }
        if (!selected[static_cast<std::size_t>(row)])
            continue;
        // A row whose file cannot be read stays selected and counted, but adds nothing.
        totals.add(model_->rowValues(row));
        ++SelectedCount;
    }

    btn_[4]->setEnabled(SelectedCount > 0);
    btn_[8]->setEnabled(SelectedCount > 0);

    statusStatistic_->setText(fileCountText(rowCount) + QStringLiteral(", davon ") +
                              QString::number(SelectedCount) + QStringLiteral(" ausgewählt"));

    gesamtzeitLabel_->setText(totals.text(model_->millisecondTexts()));
    // A page is waited for until it has loaded, not for the sum of its files.
    if (pageCrawl_) {
        simulatePageLoads();
        showPageMilestones();
    }

    progress_->setValue(0);
}

void Form1::recalculateWithoutBlocking()
{
    // A short list is read on the spot, faster than the eye; a long one would freeze the
    // window for as long as its files take to read.
    if (model_->rowCount() < RowsReadOnTheSpot) {
        ChkSituation();
        return;
    }
    showTotals();
    startFreshRead();
}

void Form1::recalculateFromKnownLengths()
{
    model_->retimeAll(downloadBytesPerSecond());
    showTotals();
    startFreshRead();
}

void Form1::startFreshRead()
{
    // A newer request supersedes the read of an older one, so a burst of steps costs one read.
    freshFacts_.reset();
    if (!freshFactsTimer_) {
        freshFactsTimer_ = new QTimer(this);
        freshFactsTimer_->setInterval(FreshFactsIntervalMs);
        connect(freshFactsTimer_, &QTimer::timeout, this, &Form1::takeFreshFacts);
    }
    freshRevision_ = model_->revision();
    freshFacts_ = std::make_unique<FreshFacts>(model_->sharedRowPaths());
    freshFactsTimer_->start();
}

void Form1::takeFreshFacts()
{
    if (!freshFacts_ || !freshFacts_->done())
        return;
    freshFactsTimer_->stop();
    // Rows that came, went or moved meanwhile are recalculated by whatever changed them.
    if (freshRevision_ == model_->revision()) {
        model_->applyFacts(freshFacts_->facts(), downloadBytesPerSecond());
        showTotals();
        startTransferSizes();
    }
    freshFacts_.reset();
}
