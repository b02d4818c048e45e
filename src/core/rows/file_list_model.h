#pragma once

#include "core/rows/file_row.h"
#include "core/rows/path_list.h"
#include "core/rows/row_store.h"
#include "core/walk/file_system.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

// The rows of the file list (its sorting is in file_list_sorting.cpp). It keeps raw numbers and
// produces the column texts only when the view asks; new rows arrive in batches at the top;
// sorting happens here, and the window carries its selection over through the moves a sort
// reports.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Column c + 1 of the list shows sub-item c; the three key columns have zero width.
    enum Column {
        PathColumn,
        SizeColumn,
        DateColumn,
        DurationColumn,
        SpacerColumn,
        ChangeKeyColumn,
        LengthKeyColumn,
        LoadTimeKeyColumn,
        ColumnCount
    };

    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The column's title in the list's header.
    static QString columnTitle(Column column);

    // A row with its path, put together for the caller.
    FileRow fileRow(int row) const;
    // A row's values without its path, for work over many rows that needs no path.
    FileRow rowValues(int row) const;
    QString rowText(int row) const;

    // Takes a new row for the top of the list; it appears with the next flushPending().
    // False when the path is listed already. With the facts a walk read for it, the row shows
    // its values at `bytesPerSecond` at once.
    bool addPending(const QByteArray& path, const std::optional<FileFacts>& facts = std::nullopt,
                    float bytesPerSecond = 0.0f);
    // Inserts the waiting rows at the top in one step, the one added last on top, and returns
    // how many there were.
    int flushPending();

    void clear();
    // Removes the rows of the given ranges (first and last row, ascending, not overlapping).
    void removeRowRanges(const std::vector<std::pair<int, int>>& ranges);

    // The list's sort state. Setting it sorts nothing; sortRows() does, once the state is set.
    // Key k is sub-item k, 0 the row text.
    bool sortingEnabled() const { return sortingEnabled_; }
    void setSortingEnabled(bool enabled);
    int sortKey() const { return sortKey_; }
    void setSortKey(int key);
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setSortOrder(Qt::SortOrder order);
    // Sorts all rows by the current key and direction, when sorting is on and they are not in
    // that order yet, and returns where each row went (old row -> new row); nothing when no
    // row moved.
    std::vector<int> sortRows();
    // Measures every row again and tells the view in one dataChanged. A row that came with
    // the facts its walk read and was not measured since takes those instead of a second
    // read: the walk has just read them.
    void measureAll(float bytesPerSecond);
    // Every row's download time again from the length it has, without reading the disk.
    void retimeAll(float bytesPerSecond);
    // Takes facts read for the rows as they were at revision(), one for each row in order,
    // and the download times at `bytesPerSecond`.
    void applyFacts(const std::vector<std::optional<FileFacts>>& facts, float bytesPerSecond);
    // Changes whenever rows come, go or move.
    quint64 revision() const { return revision_; }
    // The rows' paths in their order, for reading on other threads.
    PathList rowPaths() const;

    // What the path column shows before every name; the window passes its picture, the core
    // has no pictures of its own.
    void setRowDecoration(QVariant decoration) { rowDecoration_ = std::move(decoration); }

private:
    QString displayText(int row, int column) const;
    quint32 rowId(int row) const { return order_[static_cast<std::size_t>(row)]; }
    void removeRangesOneByOne(const std::vector<std::pair<int, int>>& ranges);
    void removeScatteredRanges(const std::vector<std::pair<int, int>>& ranges);
    // Tells the view that the values of every row may have changed.
    void valuesChanged();
    // The rows' order under the current key and direction: new row -> old row.
    std::vector<int> sortedOrder() const;
    std::vector<int> pathOrder(bool descending) const;
    std::vector<int> valueOrder(bool descending) const;
    // Renumbers the rows once many are gone, so that their memory can be given back.
    void compactRows();

    RowStore store_;
    // The rows as listed, and the new ones waiting, by their ids in the store.
    std::vector<quint32> order_;
    std::vector<quint32> pending_;
    // Whether the rows are in the order of the current key and direction already: a sort would
    // change nothing, so it is left out (a repeated drop of a large tree adds nothing to sort).
    bool inSortOrder_ = false;
    quint64 revision_ = 0;
    QVariant rowDecoration_;
    bool sortingEnabled_ = false;
    int sortKey_ = PathColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
