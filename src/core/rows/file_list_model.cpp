#include "core/rows/file_list_model.h"

#include "core/format/formatting.h"
#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/program/freed_memory.h"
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
                                                             "---hiddenladezeit---"};

const Qt::Alignment ColumnAlignment[FileListModel::ColumnCount] = {
    Qt::AlignLeft,    Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight,
    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft};

// Below this many rows removed at once, the freed memory is left to the C library for reuse.
constexpr std::size_t RowsWorthGivingBack = 10000;

} // namespace

FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::rowText(int row) const
{
    return pathText(fileRow(row).path);
}

QString FileListModel::displayText(const FileRow& row, int column) const
{
    // Escaped, so that a newline cannot spread a name over two lines and two names that are not
    // UTF-8 do not read the same.
    if (column == PathColumn)
        return escapeName(row.path, ControlEscape::All);
    // A row whose file could not be read shows no values rather than stale ones.
    if (row.length == NotMeasured || column == SpacerColumn)
        return QString();
    switch (column) {
    case SizeColumn:
        return sizeText(row);
    case DateColumn:
        return dateText(localTime(row.modified));
    case DurationColumn:
        return durationText(row);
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
    const FileRow& row = fileRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, index.column());
    case Qt::DecorationRole:
        if (index.column() == PathColumn && !rowIcon_.isNull())
            return rowIcon_;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment[index.column()] | Qt::AlignVCenter);
    default:
        return {};
    }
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
    if (paths_.contains(path))
        return false;
    paths_.insert(path);
    FileRow row{path};
    if (facts && bytesPerSecond > 0.0f) {
        row.length = facts->length;
        row.modified = facts->modified;
        row.nanoseconds = facts->nanoseconds;
        row.seconds = downloadSeconds(facts->length, bytesPerSecond);
    }
    pending_.push_back(std::move(row));
    return true;
}

int FileListModel::flushPending()
{
    const int count = static_cast<int>(pending_.size());
    if (count == 0)
        return 0;
    beginInsertRows({}, 0, count - 1);
    inSortOrder_ = false;
    ++revision_;
    // Each row goes in at the top, so the one added last ends up first.
    for (FileRow& row : pending_)
        rows_.push_front(std::move(row));
    // Given back, not kept: a drop of a million files would otherwise hold on to its buffer
    // (assigning an empty vector keeps the old one's capacity).
    std::vector<FileRow>().swap(pending_);
    endInsertRows();
    return count;
}

void FileListModel::clear()
{
    const std::size_t removed = rows_.size();
    beginResetModel();
    ++revision_;
    rows_ = {};
    std::vector<FileRow>().swap(pending_);
    paths_ = {};
    endResetModel();
    if (removed >= RowsWorthGivingBack)
        giveBackFreedMemory();
}

void FileListModel::removeRowRanges(const std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.empty())
        return;
    ++revision_;
    std::size_t removed = 0;
    for (const auto& [first, last] : ranges) {
        removed += static_cast<std::size_t>(last - first + 1);
        for (int row = first; row <= last; ++row)
            paths_.remove(rows_[static_cast<std::size_t>(row)].path);
    }
    // Few ranges are removed as such, so that the view keeps its place and current row; many
    // scattered ranges would cost a full relayout each, and nothing that is left is selected
    // then anyway, so the view starts afresh once.
    constexpr std::size_t RangesRemovedOneByOne = 16;
    if (ranges.size() <= RangesRemovedOneByOne)
        removeRangesOneByOne(ranges);
    else
        removeScatteredRanges(ranges);
    if (removed >= RowsWorthGivingBack) {
        paths_.squeeze();
        giveBackFreedMemory();
    }
}

void FileListModel::removeRangesOneByOne(const std::vector<std::pair<int, int>>& ranges)
{
    // From the bottom up, so the rows of the ranges still to come keep their numbers.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const auto [first, last] = *it;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

void FileListModel::removeScatteredRanges(const std::vector<std::pair<int, int>>& ranges)
{
    beginResetModel();
    std::vector<bool> doomed(rows_.size(), false);
    for (const auto& [first, last] : ranges)
        std::fill(doomed.begin() + first, doomed.begin() + last + 1, true);
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (!doomed[row]) {
            if (kept != row)
                rows_[kept] = std::move(rows_[row]);
            ++kept;
        }
    }
    rows_.resize(kept);
    rows_.shrink_to_fit();
    endResetModel();
}

void FileListModel::measureAll(float bytesPerSecond)
{
    const std::size_t count = rows_.size();
    if (count == 0)
        return;
    measureRows(rows_, bytesPerSecond);
    // New values may change the order of a sort by value; the path order stays.
    if (sortKey_ != PathColumn)
        inSortOrder_ = false;
    valuesChanged();
}

void FileListModel::retimeAll(float bytesPerSecond)
{
    for (FileRow& row : rows_) {
        if (row.length != NotMeasured)
            row.seconds = downloadSeconds(row.length, bytesPerSecond);
    }
    if (sortKey_ == LoadTimeKeyColumn)
        inSortOrder_ = false;
    valuesChanged();
}

void FileListModel::applyFacts(const std::vector<std::optional<FileFacts>>& facts,
                               float bytesPerSecond)
{
    if (facts.size() != rows_.size())
        return;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        FileRow& row = rows_[i];
        if (const std::optional<FileFacts>& read = facts[i]) {
            row.length = read->length;
            row.modified = read->modified;
            row.nanoseconds = read->nanoseconds;
            row.seconds = downloadSeconds(read->length, bytesPerSecond);
        } else {
            row.length = NotMeasured;
            row.modified = 0;
            row.nanoseconds = 0;
            row.seconds = 0.0f;
        }
    }
    if (sortKey_ != PathColumn)
        inSortOrder_ = false;
    valuesChanged();
}

std::vector<QByteArray> FileListModel::rowPaths() const
{
    std::vector<QByteArray> paths;
    paths.reserve(rows_.size());
    for (const FileRow& row : rows_)
        paths.push_back(row.path);
    return paths;
}

void FileListModel::valuesChanged()
{
    if (rows_.empty())
        return;
    emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, ColumnCount - 1),
                     {Qt::DisplayRole});
}
