// The connection, compression and page mode: what makes the figures those of a site today.

#include "ui/main_window/form1.h"

#include "core/format/formatting.h"
#include "core/program/freed_memory.h"
#include "core/rows/file_list_model.h"
#include "core/settings/settings_store.h"
#include "core/transfer/precompressed_siblings.h"
#include "core/transfer/row_transfers.h"
#include "core/walk/file_system.h"
#include "ui/main_window/liste_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

namespace {

// The encodings in the order the chooser lists them, with the words it shows.
struct EncodingChoice
{
    ContentEncoding encoding;
    const char* shown;
};
constexpr EncodingChoice EncodingChoices[] = {{ContentEncoding::None, "keine"},
                                              {ContentEncoding::Gzip, "gzip"},
                                              {ContentEncoding::Brotli, "Brotli"},
                                              {ContentEncoding::Zstd, "zstd"}};

// How often the compression under way is looked at for its progress and its end.
constexpr int TransferPollMs = 20;

// "562,5 ms": a round trip as the slider's label names it.
QString roundTripText(double ms)
{
    return germanNumber(ms) + QStringLiteral(" ms");
}

// The columns whose widths are kept, in the order the settings file lists them.
constexpr int KeptColumns[] = {FileListModel::SizeColumn, FileListModel::DateColumn,
                               FileListModel::DurationColumn, FileListModel::TransferColumn,
                               FileListModel::WaterfallColumn};

QStringList storedColumnWidths()
{
    const QStringList stored =
        GetEinstellung(QLatin1String(ColumnWidthsKey), QString()).split(QLatin1Char(','));
    return stored.size() == int(std::size(KeptColumns)) ? stored : QStringList();
}

} // namespace

float Form1::downloadBytesPerSecond() const
{
    // A preset's rate is what the tools really apply, so the server's availability does not
    // reduce it further: the report counts it at 100 % as well.
    if (preset_)
        return downloadSpeed(static_cast<float>(preset_->bitsPerSecond / 8),
                             availabilityFactor(100));
    return downloadSpeed(RateFactor, AvailFactor);
}

void Form1::buildConnectionRow()
{
    verbindungLabel_ = new QLabel(QStringLiteral("&Verbindung:"), frame2_);
    verbindungLabel_->setObjectName(QStringLiteral("VerbindungLabel"));
    verbindung_ = new QComboBox(frame2_);
    verbindung_->setObjectName(QStringLiteral("Verbindung"));
    verbindung_->addItem(QStringLiteral("Profil am Regler"));
    for (const ConnectionPreset& preset : connectionPresets())
        verbindung_->addItem(preset.name);
    // On Qt 6.4 a screen reader names a combo box by its buddy label; the label is the name.
    verbindungLabel_->setBuddy(verbindung_);

    kompressionLabel_ = new QLabel(QStringLiteral("Ko&mpression:"), frame2_);
    kompressionLabel_->setObjectName(QStringLiteral("KompressionLabel"));
    kompression_ = new QComboBox(frame2_);
    kompression_->setObjectName(QStringLiteral("Kompression"));
    for (const EncodingChoice& choice : EncodingChoices)
        kompression_->addItem(QString::fromUtf8(choice.shown));
    kompressionLabel_->setBuddy(kompression_);

    seiteCheck_ = new QCheckBox(QStringLiteral("Als &Seite messen"), frame2_);
    seiteCheck_->setObjectName(QStringLiteral("SeiteCheck"));
    seiteCheck_->setToolTip(QStringLiteral(
        "Eine HTML-Datei bringt beim Hineinziehen alle Dateien mit, die ihre Seite lädt"));
}

void Form1::connectConnectionRow()
{
    connect(verbindung_, &QComboBox::currentIndexChanged, this, &Form1::Verbindung_Change);
    connect(kompression_, &QComboBox::currentIndexChanged, this, &Form1::Kompression_Change);
    connect(seiteCheck_, &QCheckBox::clicked, this, &Form1::SeiteCheck_Click);
    // A cleared list needs no sizes and has no page any more.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        cancelTransferSizes();
        shownTransfers_.clear();
        rowsGoneSinceSweep_ = true;
        if (model_->rowCount() == 0) {
            forgetPages();
            intakeProblems_.clear();
            // No row names any file now: the session's sizes go at once, and their memory
            // with them, which the C library would otherwise keep; a look at the rows that were
            // has nothing left to sweep.
            for (const std::unique_ptr<RowTransfers>& finishing : cancelledTransfers_)
                finishing->cancel();
            if (transferCache_ && transferCache_->size() > 0) {
                transferCache_->clear();
                giveBackFreedMemory();
            }
        }
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { rowsGoneSinceSweep_ = true; });
}

void Form1::loadConnectionSettings()
{
    const QSignalBlocker connectionQuiet(verbindung_);
    const QSignalBlocker compressionQuiet(kompression_);
    const QString presetName = readConnectionName();
    preset_ = presetName.isEmpty() ? nullptr : findConnectionPreset(presetName);
    verbindung_->setCurrentIndex(preset_ ? verbindung_->findText(preset_->name) : 0);
    const ContentEncoding encoding = readCompression();
    compression_ = {encoding, defaultLevel(encoding)};
    for (int i = 0; i < int(std::size(EncodingChoices)); ++i) {
        if (EncodingChoices[i].encoding == encoding)
            kompression_->setCurrentIndex(i);
    }
    pageMode_ = readPageMode();
    seiteCheck_->setChecked(pageMode_);
    model_->setRequestTiming(preset_ ? preset_->roundTripMs : 0.0, preset_ != nullptr);
    showConnection();
    showOptionalColumns();
}

void Form1::showConnection()
{
    regler_[0]->setEnabled(preset_ == nullptr);
    regler_[1]->setEnabled(preset_ == nullptr);
    if (!preset_) {
        const QString text = transferProfile(regler_[0]->value()).Name;
        reglerLabel_[0]->setText(text);
        regler_[0]->setAccessibleDescription(text);
        regler_[0]->setToolTip(QString());
        regler_[1]->setToolTip(QString());
        return;
    }
    const QString text =
        preset_->name + QStringLiteral(" · ") + roundTripText(preset_->roundTripMs);
    reglerLabel_[0]->setText(text);
    regler_[0]->setAccessibleDescription(text);
    const QString why =
        QStringLiteral("Die Verbindung \"%1\" bestimmt die Rate; der Regler gilt wieder mit "
                       "\"Profil am Regler\".")
            .arg(preset_->name);
    regler_[0]->setToolTip(why);
    regler_[1]->setToolTip(why);
}

void Form1::Verbindung_Change(int index)
{
    const auto presets = connectionPresets();
    preset_ =
        index >= 1 && index <= int(presets.size()) ? &presets[std::size_t(index - 1)] : nullptr;
    storeSettingSoon(QLatin1String(ConnectionKey), preset_ ? preset_->name : QString());
    model_->setRequestTiming(preset_ ? preset_->roundTripMs : 0.0, preset_ != nullptr);
    showConnection();
    // The lengths are known; only the times change.
    if (model_->rowCount() > 0) {
        model_->retimeAll(downloadBytesPerSecond());
        showTotals();
    }
}

void Form1::Kompression_Change(int index)
{
    const ContentEncoding encoding =
        EncodingChoices[std::size_t(qBound(0, index, int(std::size(EncodingChoices)) - 1))]
            .encoding;
    compression_ = {encoding, defaultLevel(encoding)};
    storeSettingSoon(QLatin1String(CompressionKey), QLatin1String(encodingName(encoding)));
    cancelTransferSizes();
    restorePrecompressedRows();
    if (encoding == ContentEncoding::None) {
        model_->clearTransferSizes(downloadBytesPerSecond());
        showOptionalColumns();
        showTotals();
        return;
    }
    const auto shown = shownTransfers_.find(int(encoding));
    if (shown != shownTransfers_.end() && shown->second.revision == model_->revision()) {
        model_->setTransferSizes(shown->second.transfers, downloadBytesPerSecond());
        showOptionalColumns();
        showTotals();
        // The sizes are shown first; the look at the files for changes comes after the repaint.
        QTimer::singleShot(0, this, [this, encoding] {
            if (compression_.encoding == encoding && !rowTransfers_)
                startTransferSizes();
        });
        return;
    }
    startTransferSizes();
}

void Form1::SeiteCheck_Click()
{
    pageMode_ = seiteCheck_->isChecked();
    storeSettingSoon(QLatin1String(PageModeKey), qint64(pageMode_ ? 1 : 0));
    // The pages measured so far stay pages only while page mode is on.
    if (!pageMode_ && pageCrawl_) {
        forgetPages();
        showTotals();
    }
    showOptionalColumns();
}

void Form1::showOptionalColumns()
{
    QHeaderView* header = liste_->header();
    const bool compressed = compression_.encoding != ContentEncoding::None;
    const bool transfer = compressed && model_->hasTransferSizes();
    const bool waterfall = pageMode_ && model_->hasWaterfallBars();
    // The user's own widths stay whatever is shown.
    if (!userColumnWidths_)
        applyDesignedColumnWidths(transfer || waterfall);
    header->setSectionHidden(FileListModel::TransferColumn, !transfer);
    header->setSectionHidden(FileListModel::WaterfallColumn, !waterfall);
}

RowTransfers::Rows Form1::transferRows() const
{
    RowTransfers::Rows rows{model_->rowPaths(),
                            std::vector<qint64>(std::size_t(model_->rowCount())), model_->rowIds(),
                            model_->idCount()};
    for (int row = 0; row < model_->rowCount(); ++row)
        rows.lengths[std::size_t(row)] = model_->rowValues(row).length;
    return rows;
}

void Form1::startTransferSizes()
{
    cancelTransferSizes();
    if (compression_.encoding == ContentEncoding::None || model_->rowCount() == 0) {
        sweepTransferSizes();
        return;
    }
    takeOutPrecompressedRows();
    if (!transferCache_)
        transferCache_ = std::make_shared<TransferSizeCache>();
    if (!transferTimer_) {
        transferTimer_ = new QTimer(this);
        transferTimer_->setInterval(TransferPollMs);
        connect(transferTimer_, &QTimer::timeout, this, &Form1::takeTransferSizes);
    }
    transferRevision_ = model_->revision();
    // This run looks at every row and sweeps the cache itself.
    rowsGoneSinceSweep_ = false;
    rowTransfers_ = std::make_unique<RowTransfers>(transferRows(), compression_, transferCache_,
                                                   pageCrawl_ != nullptr, precompressedBytes_);
    progress_->setRange(0, 100);
    transferTimer_->start();
}

void Form1::sweepTransferSizes()
{
    if (!rowsGoneSinceSweep_ || !transferCache_ || transferCache_->size() == 0 ||
        model_->rowCount() == 0)
        return;
    rowsGoneSinceSweep_ = false;
    // Compression "none" only looks at the files; the window forgets the look once it is done.
    cancelledTransfers_.push_back(
        std::make_unique<RowTransfers>(transferRows(), Compression{}, transferCache_));
    transferTimer_->start();
}

void Form1::takeTransferSizes()
{
    std::erase_if(cancelledTransfers_, [](const auto& cancelled) { return cancelled->done(); });
    if (!rowTransfers_) {
        if (cancelledTransfers_.empty())
            transferTimer_->stop();
        return;
    }
    if (!rowTransfers_->done()) {
        const qint64 total = rowTransfers_->bytesTotal();
        if (total > 0)
            progress_->setValue(int(rowTransfers_->bytesDone() * 100 / total));
        return;
    }
    if (cancelledTransfers_.empty())
        transferTimer_->stop();
    progress_->setValue(0);
    const std::unique_ptr<RowTransfers> finished = std::move(rowTransfers_);
    // Rows that came, went or moved meanwhile: the sizes are worked out again for the list as
    // it is now, mostly from the cache.
    if (transferRevision_ != model_->revision()) {
        startTransferSizes();
        return;
    }
    // The worker has put the sizes in the order of the list's ids already: what is left here is
    // the retiming and the totals, which a million rows take a few milliseconds for.
    const FileListModel::TransferSizes transfers = finished->transfers();
    model_->setTransferSizes(transfers, downloadBytesPerSecond());
    // Sizes of a list that has changed since are of no use any more.
    std::erase_if(shownTransfers_, [this](const auto& entry) {
        return entry.second.revision != model_->revision();
    });
    shownTransfers_[int(compression_.encoding)] = {model_->revision(), transfers};
    showOptionalColumns();
    if (model_->sortingEnabled() && model_->sortKey() == FileListModel::TransferColumn)
        sortKeepingSelection();
    showTotals();
}

void Form1::takeOutPrecompressedRows()
{
    // A site rarely holds precompressed files, so a look at the names alone comes first: it
    // costs a few milliseconds on a long list, where the rule's own work would cost many more.
    const PathList listed = model_->rowPaths();
    const QByteArrayView suffix = precompressedSuffix(compression_.encoding);
    bool anyPacked = false;
    for (std::size_t i = 0; i < listed.size() && !anyPacked; ++i)
        anyPacked = listed.name(i).size() > suffix.size() && listed.name(i).endsWith(suffix);
    if (!anyPacked)
        return;
    const int count = model_->rowCount();
    std::vector<SiblingRow> rows(static_cast<std::size_t>(count));
    std::vector<QByteArray> paths(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const std::size_t at = std::size_t(row);
        listed.writePath(at, paths[at]);
        rows[at] = {listed.folderIndex(at), listed.name(at), true,
                    model_->rowValues(row).length != NotMeasured};
    }
    const auto sendable = [&paths](std::size_t packed) {
        return pathKind(paths[packed]) == PathKind::Regular;
    };
    std::vector<char> takenOut(static_cast<std::size_t>(count), 0);
    for (const PrecompressedSibling& pair :
         precompressedSiblings(rows, compression_.encoding, sendable)) {
        // The list does not tell a folder from a file; a folder "x" beside "x.br" is no file
        // a server could send compressed.
        if (pathKind(paths[pair.original]) != PathKind::Regular)
            continue;
        const FileRow packed = model_->fileRow(int(pair.packed));
        precompressedBytes_.insert(paths[pair.original], packed.length);
        precompressedRows_.push_back(
            {packed.path, FileFacts{packed.length, packed.modified, packed.nanoseconds}});
        takenOut[pair.packed] = 1;
    }
    if (std::find(takenOut.begin(), takenOut.end(), 1) == takenOut.end())
        return;
    model_->removeRowRanges(ListeView::runsOf(takenOut));
    showTotals();
}

void Form1::restorePrecompressedRows()
{
    precompressedBytes_.clear();
    if (precompressedRows_.empty())
        return;
    for (const auto& [path, facts] : precompressedRows_)
        model_->addPending(path, facts, downloadBytesPerSecond());
    precompressedRows_.clear();
    flushNewRows();
    sortKeepingSelection();
    showTotals();
}

void Form1::cancelTransferSizes()
{
    // A worker in the middle of a large file (a megabyte of script takes Brotli seconds) ends
    // only after it: the window does not wait for that, it forgets the worker once it has ended.
    if (rowTransfers_ && !rowTransfers_->done()) {
        rowTransfers_->cancel();
        cancelledTransfers_.push_back(std::move(rowTransfers_));
    }
    rowTransfers_.reset();
    if (transferTimer_ && cancelledTransfers_.empty())
        transferTimer_->stop();
}

void Form1::restoreColumnWidths()
{
    // The widths the user left, for the columns beside the name, which takes what they leave.
    const QStringList stored = storedColumnWidths();
    columnWidths_ = stored;
    if (stored.isEmpty())
        return;
    userColumnWidths_ = true;
    restoringColumns_ = true;
    for (int i = 0; i < int(std::size(KeptColumns)); ++i) {
        bool ok = false;
        const int width = stored[i].trimmed().toInt(&ok);
        // Too narrow to be found again, or wider than any screen: not what a user meant.
        if (ok && width >= 16 && width <= 2000)
            liste_->header()->resizeSection(KeptColumns[i], width);
    }
    restoringColumns_ = false;
}

void Form1::storeColumnWidths()
{
    if (restoringColumns_)
        return;
    // A hidden column reads as 0 wide; it keeps the width it had when it was last shown.
    QStringList widths = columnWidths_;
    QHeaderView* header = liste_->header();
    for (int i = 0; i < int(std::size(KeptColumns)); ++i) {
        const int column = KeptColumns[i];
        if (widths.size() <= i)
            widths.append(QString::number(header->sectionSize(column)));
        else if (!header->isSectionHidden(column) && header->sectionSize(column) > 0)
            widths[i] = QString::number(header->sectionSize(column));
    }
    userColumnWidths_ = true;
    if (widths == columnWidths_)
        return;
    columnWidths_ = widths;
    storeSettingSoon(QLatin1String(ColumnWidthsKey), widths.join(QLatin1Char(',')));
}
