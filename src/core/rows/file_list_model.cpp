#include "core/rows/file_list_model.h"

#include "core/format/formatting.h"
#include "core/format/local_time.h"
#include "core/format/millisecond_duration.h"
#include "core/format/name_escape.h"
#include "core/program/freed_memory.h"
#include "core/rows/request_time.h"
#include "core/rows/row_measuring.h"
#include "core/rows/row_texts.h"
#include "core/walk/file_system.h"

#include <algorithm>

namespace {

const char* const HeaderTexts[FileListModel::ColumnCount] = {"Dateiname",
                                                             "Größe",
                                                             "Datum",
                                                             "Dauer h:mm:ss",
                                                             "",
                                                             "---hiddenchange---",
                                                             "---hiddenfilelen---",
                                                             "---hiddenladezeit---",
                                                             "Übertragen",
                                                             "Verlauf"};

const Qt::Alignment ColumnAlignment[FileListModel::ColumnCount] = {
    Qt::AlignLeft,    Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter,
    Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft,  Qt::AlignRight, Qt::AlignLeft};

// Below this many rows removed at once, the freed memory is left to the C library for reuse.
constexpr std::size_t RowsWorthGivingBack = 10000;

} // namespace

FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

FileRow FileListModel::fileRow(int row) const
{
    FileRow shown = rowValues(row);
    shown.path = store_.path(rowId(row));
    return shown;
}

FileRow FileListModel::rowValues(int row) const
{
    const RowStore::Row& stored = store_.row(rowId(row));
    FileRow values;
    values.length = stored.length;
    values.modified = stored.modified;
    values.nanoseconds = stored.nanoseconds;
    values.seconds = stored.seconds;
    return values;
}

QString FileListModel::rowText(int row) const
{
    return pathText(store_.path(rowId(row)));
}

QString FileListModel::displayText(int rowNumber, int column) const
{
    // Escaped, so that a newline cannot spread a name over two lines and two names that are not
    // UTF-8 do not read the same.
    if (column == PathColumn)
        return escapeName(store_.path(rowId(rowNumber)), ControlEscape::All);
    const FileRow row = rowValues(rowNumber);
    // A row whose file could not be read shows no values rather than stale ones.
    if (row.length == NotMeasured || column == SpacerColumn)
        return QString();
    switch (column) {
    case SizeColumn:
        return sizeText(row);
    case DateColumn:
        return dateText(localTime(row.modified));
    case DurationColumn:
        return millisecondTexts_ ? FormatDauerMillis(row.seconds) : durationText(row);
    case TransferColumn:
        return FormatBytes(static_cast<double>(transferBytes(rowNumber)), 1, false);
    case ChangeKeyColumn:
        return changeKeyText(localTime(row.modified));
    case LengthKeyColumn:
        return ZeroPadHex(row.length, 8);
    case LoadTimeKeyColumn:
        return ZeroPadHex(loadTimeTenths(row.seconds), 8);
    default:
        return QString();
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::DecorationRole:
        return index.column() == PathColumn ? rowDecoration_ : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment[index.column()] | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        const QString tip = toolTipText(index.row(), index.column());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case WaterfallBarRole:
        if (index.column() == WaterfallColumn)
            return QVariant::fromValue(waterfallBar(index.row()));
        return {};
    default:
        return {};
    }
}

QString FileListModel::toolTipText(int row, int column) const
{
    const quint32 id = rowId(row);
    // The list elides long paths in their middle; the whole one is a hover away.
    if (column == PathColumn) {
        QString tip = escapeName(store_.path(id), ControlEscape::All);
        if (transferUnreadable(row))
            tip += QStringLiteral("\nDie Datei konnte zum Komprimieren nicht gelesen werden; sie "
                                  "zählt mit ihrer eigenen Größe.");
        return tip;
    }
    if (column == TransferColumn && transferUnreadable(row))
        return QStringLiteral("Die Datei konnte zum Komprimieren nicht gelesen werden; sie zählt "
                              "mit ihrer eigenen Größe.");
    if (column == WaterfallColumn) {
        const WaterfallBar bar = waterfallBar(row);
        if (!bar.present)
            return {};
        return QStringLiteral("Beginn %1 · Ende %2 · Verbindung %3")
            .arg(FormatDauerMillis(bar.startMs / 1000.0), FormatDauerMillis(bar.endMs / 1000.0))
            .arg(bar.connection + 1);
    }
    return {};
}

QString FileListModel::columnTitle(Column column)
{
    return QString::fromUtf8(HeaderTexts[column]);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columnTitle(Column(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment[section] | Qt::AlignVCenter);
    return {};
}

bool FileListModel::addPending(const QByteArray& path, const std::optional<FileFacts>& facts,
                               float bytesPerSecond)
{
    const std::optional<quint32> id = store_.add(path);
    if (!id)
        return false;
    if (facts && bytesPerSecond > 0.0f) {
        RowStore::Row& row = store_.row(*id);
        row.length = facts->length;
        row.modified = facts->modified;
        row.nanoseconds = facts->nanoseconds;
        row.seconds = secondsOf(*id, row, bytesPerSecond);
        row.fresh = 1;
    }
    pending_.push_back(*id);
    return true;
}

int FileListModel::flushPending()
{
    const int count = static_cast<int>(pending_.size());
    if (count == 0)
        return 0;
    beginInsertRows({}, 0, count - 1);
    sortedAs_.reset();
    nextRevision();
    std::vector<quint32>().swap(pathRanks_);
    // Each row goes in at the top, so the one added last ends up first. The list is made anew
    // at its exact size rather than grown, which would hold spare room for half as many again.
    std::vector<quint32> order;
    order.reserve(order_.size() + pending_.size());
    order.insert(order.end(), pending_.rbegin(), pending_.rend());
    order.insert(order.end(), order_.begin(), order_.end());
    order_.swap(order);
    // Given back, not kept: a drop of a million files would otherwise hold on to its buffer
    // (assigning an empty vector keeps the old one's capacity).
    std::vector<quint32>().swap(pending_);
    endInsertRows();
    return count;
}

void FileListModel::clear()
{
    const std::size_t removed = order_.size();
    beginResetModel();
    nextRevision();
    std::vector<quint32>().swap(order_);
    std::vector<quint32>().swap(pending_);
    store_.clear();
    transfers_.reset();
    std::vector<WaterfallBar>().swap(bars_);
    std::vector<quint32>().swap(pathRanks_);
    endResetModel();
    if (removed >= RowsWorthGivingBack)
        giveBackFreedMemory();
}

void FileListModel::removeRowRanges(const std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.empty())
        return;
    nextRevision();
    std::size_t removed = 0;
    for (const auto& [first, last] : ranges) {
        removed += static_cast<std::size_t>(last - first + 1);
        for (int row = first; row <= last; ++row)
            store_.forget(rowId(row));
    }
    // Few ranges are removed as such, so that the view keeps its place and current row; many
    // scattered ranges would cost a full relayout each, and nothing that is left is selected
    // then anyway, so the view starts afresh once.
    constexpr std::size_t RangesRemovedOneByOne = 16;
    if (ranges.size() <= RangesRemovedOneByOne)
        removeRangesOneByOne(ranges);
    else
        removeScatteredRanges(ranges);
    compactRows();
    if (removed >= RowsWorthGivingBack)
        giveBackFreedMemory();
}

void FileListModel::compactRows()
{
    // Once as many rows are gone as are left, the store is made anew from those left; the ids
    // change, the rows and their order do not.
    const std::size_t gone = store_.forgotten();
    if (gone < RowsWorthGivingBack || gone < order_.size() + pending_.size())
        return;
    // The side tables follow the ids: after compacting, the row at place i has id i.
    const auto renumber = [this](auto& byId) {
        if (byId.empty())
            return;
        std::remove_reference_t<decltype(byId)> renumbered(order_.size() + pending_.size());
        std::size_t next = 0;
        for (const auto* ids : {&order_, &pending_}) {
            for (const quint32 id : *ids) {
                if (id < byId.size())
                    renumbered[next] = byId[id];
                ++next;
            }
        }
        byId.swap(renumbered);
    };
    if (transfers_) {
        // Shared with the window's sizes of an earlier list, which it no longer uses.
        std::vector<RowTransfer> renumbered = *transfers_;
        renumber(renumbered);
        transfers_ = std::make_shared<const std::vector<RowTransfer>>(std::move(renumbered));
    }
    renumber(bars_);
    renumber(pathRanks_);
    store_.compact(order_, pending_);
}

void FileListModel::removeRangesOneByOne(const std::vector<std::pair<int, int>>& ranges)
{
    // From the bottom up, so the rows of the ranges still to come keep their numbers.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const auto [first, last] = *it;
        beginRemoveRows({}, first, last);
        order_.erase(order_.begin() + first, order_.begin() + last + 1);
        endRemoveRows();
    }
}

void FileListModel::removeScatteredRanges(const std::vector<std::pair<int, int>>& ranges)
{
    beginResetModel();
    std::vector<quint32> kept;
    std::size_t removed = 0;
    for (const auto& [first, last] : ranges)
        removed += static_cast<std::size_t>(last - first + 1);
    kept.reserve(order_.size() - removed);
    std::size_t next = 0;
    for (const auto& [first, last] : ranges) {
        kept.insert(kept.end(), order_.begin() + qsizetype(next), order_.begin() + first);
        next = static_cast<std::size_t>(last) + 1;
    }
    kept.insert(kept.end(), order_.begin() + qsizetype(next), order_.end());
    order_.swap(kept);
    endResetModel();
}

void FileListModel::measureAll(float bytesPerSecond)
{
    const std::size_t count = order_.size();
    if (count == 0)
        return;
    shareAmongCores(count, [this, bytesPerSecond](std::size_t first, std::size_t last) {
        QByteArray path;
        for (std::size_t i = first; i < last; ++i) {
            const quint32 id = order_[i];
            RowStore::Row& row = store_.row(id);
            if (row.fresh) {
                row.fresh = 0;
                row.seconds = secondsOf(id, row, bytesPerSecond);
                continue;
            }
            store_.writePath(id, path);
            setFacts(row, readFileFacts(path), bytesPerSecond);
            row.seconds = secondsOf(id, row, bytesPerSecond);
        }
    });
    // New values may change the order of a sort by value; the path order stays.
    forgetSortedOrder();
    valuesChanged();
}

void FileListModel::retimeAll(float bytesPerSecond)
{
    for (const quint32 id : order_) {
        RowStore::Row& row = store_.row(id);
        if (row.length != NotMeasured)
            row.seconds = secondsOf(id, row, bytesPerSecond);
    }
    forgetSortedOrder(LoadTimeKeyColumn);
    valuesChanged();
}

void FileListModel::applyFacts(const std::vector<std::optional<FileFacts>>& facts,
                               float bytesPerSecond)
{
    if (facts.size() != order_.size())
        return;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        RowStore::Row& row = store_.row(order_[i]);
        row.fresh = 0;
        setFacts(row, facts[i], bytesPerSecond);
        row.seconds = secondsOf(order_[i], row, bytesPerSecond);
    }
    forgetSortedOrder();
    valuesChanged();
}

PathList FileListModel::rowPaths() const
{
    PathList paths(store_.folders(), store_.nameChunks());
    paths.reserve(order_.size());
    for (const quint32 id : order_)
        paths.append(store_.row(id).folder, store_.namePlace(id));
    return paths;
}

std::shared_ptr<const PathList> FileListModel::sharedRowPaths() const
{
    if (!sharedPaths_)
        sharedPaths_ = std::make_shared<const PathList>(rowPaths());
    return sharedPaths_;
}

void FileListModel::nextRevision()
{
    ++revision_;
    sharedPaths_.reset();
}

void FileListModel::valuesChanged()
{
    if (order_.empty())
        return;
    emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, ColumnCount - 1),
                     {Qt::DisplayRole});
}

float FileListModel::secondsOf(quint32 id, const RowStore::Row& row, float bytesPerSecond) const
{
    if (row.length == NotMeasured)
        return 0.0f;
    return requestSeconds(transferBytesOf(id, row), roundTripMs_, bytesPerSecond);
}

qint64 FileListModel::transferBytesOf(quint32 id, const RowStore::Row& row) const
{
    if (transfers_ && id < transfers_->size()) {
        const RowTransfer& transfer = (*transfers_)[id];
        if (transfer.bytes != NotMeasured && transfer.forLength == row.length)
            return transfer.bytes;
    }
    return row.length;
}

qint64 FileListModel::transferBytes(int row) const
{
    const quint32 id = rowId(row);
    return transferBytesOf(id, store_.row(id));
}

bool FileListModel::transferUnreadable(int row) const
{
    const quint32 id = rowId(row);
    return transfers_ && id < transfers_->size() && (*transfers_)[id].unreadable;
}

void FileListModel::setRequestTiming(double roundTripMs, bool millisecondTexts)
{
    roundTripMs_ = roundTripMs;
    millisecondTexts_ = millisecondTexts;
}

void FileListModel::setTransferSizes(TransferSizes byId, float bytesPerSecond)
{
    // Rows added since (still waiting to be shown) have ids beyond the sizes and keep their
    // own length.
    if (!byId || byId->size() > store_.size())
        return;
    // Taken as it is: ordering them by id was the worker's part, so the window's thread only
    // retimes the rows.
    transfers_ = std::move(byId);
    retimeAll(bytesPerSecond);
    forgetSortedOrder(TransferColumn);
}

void FileListModel::clearTransferSizes(float bytesPerSecond)
{
    if (!transfers_)
        return;
    transfers_.reset();
    retimeAll(bytesPerSecond);
    forgetSortedOrder(TransferColumn);
}

void FileListModel::setWaterfallBars(const std::vector<WaterfallBar>& bars)
{
    if (!bars.empty() && bars.size() != order_.size())
        return;
    bars_.assign(bars.empty() ? 0 : store_.size(), WaterfallBar{});
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars_[order_[i]] = bars[i];
    forgetSortedOrder(WaterfallColumn);
    valuesChanged();
}

FileListModel::WaterfallBar FileListModel::waterfallBar(int row) const
{
    const quint32 id = rowId(row);
    return id < bars_.size() ? bars_[id] : WaterfallBar{};
}
