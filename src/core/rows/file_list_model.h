#pragma once

#include "core/rows/file_row.h"
#include "core/rows/path_list.h"
#include "core/rows/row_store.h"
#include "core/rows/value_order.h"
#include "core/walk/file_system.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <memory>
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
        // Shown only with compression and in page mode; the view places "Übertragen" after
        // "Größe". They come last so that the historic columns keep their numbers.
        TransferColumn,
        WaterfallColumn,
        ColumnCount
    };

    // What the waterfall column draws for a row: when its request starts and ends within its
    // page's load, and the page's milestones, all in milliseconds from the page's start.
    struct WaterfallBar
    {
        double startMs = 0.0;
        double endMs = 0.0;
        double firstRenderMs = 0.0;
        double pageLoadMs = 0.0;
        int connection = -1;
        bool present = false; // false: the row is no request of a page
        double spanMs = 0.0;  // the page's last byte, which all its bars are drawn against
    };
    // The role under which the waterfall column gives its bar, a WaterfallBar.
    static constexpr int WaterfallBarRole = Qt::UserRole + 1;

    // What a row is sent as once compressed: the encoder's bytes for the file at the length it
    // had then; a row whose length has changed since counts with its own length again.
    struct RowTransfer
    {
        qint64 bytes = NotMeasured;
        qint64 forLength = NotMeasured;
        bool unreadable = false; // could not be read for compression: counts with its own size
    };
    // The compressed sizes of the rows by row id (rowIds()), shared: the window keeps the sizes
    // of each encoding it has shown, and going back to one hands the same array over again.
    using TransferSizes = std::shared_ptr<const std::vector<RowTransfer>>;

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
    // The same, shared and kept until rows come, go or move: the slider steps of a drag read
    // the same paths, eight bytes a row, which at a million rows would be fresh memory at
    // every step.
    std::shared_ptr<const PathList> sharedRowPaths() const;
    // The rows' ids in their order, and how many ids there are: what a worker needs to hand back
    // figures by row id (TransferSizes).
    std::vector<quint32> rowIds() const { return order_; }
    quint32 idCount() const { return store_.size(); }

    // What the path column shows before every name; the window passes its picture, the core
    // has no pictures of its own.
    void setRowDecoration(QVariant decoration) { rowDecoration_ = std::move(decoration); }

    // How a connection preset times a row beyond its bytes per second: a round trip before
    // each request, and durations with milliseconds. Takes effect with the next measuring or
    // retiming.
    void setRequestTiming(double roundTripMs, bool millisecondTexts);
    double roundTripMs() const { return roundTripMs_; }
    bool millisecondTexts() const { return millisecondTexts_; }

    // The compressed sizes of the rows, one for each id below idCount() as it was at
    // revision(), and the times from them at `bytesPerSecond`; clearTransferSizes() returns
    // every row to its own length.
    void setTransferSizes(TransferSizes byId, float bytesPerSecond);
    void clearTransferSizes(float bytesPerSecond);
    bool hasTransferSizes() const { return transfers_ && !transfers_->empty(); }
    // The bytes a row's time is worked out with: its compressed size where one is known for
    // its present length, otherwise its length.
    qint64 transferBytes(int row) const;
    bool transferUnreadable(int row) const;

    // The bars of the waterfall column, one for each row in order; empty clears them.
    void setWaterfallBars(const std::vector<WaterfallBar>& bars);
    bool hasWaterfallBars() const { return !bars_.empty(); }
    WaterfallBar waterfallBar(int row) const;

private:
    QString displayText(int row, int column) const;
    QString toolTipText(int row, int column) const;
    // The time of a row with the given facts, as the report works it out.
    float secondsOf(quint32 id, const RowStore::Row& row, float bytesPerSecond) const;
    qint64 transferBytesOf(quint32 id, const RowStore::Row& row) const;
    quint32 rowId(int row) const { return order_[static_cast<std::size_t>(row)]; }
    void removeRangesOneByOne(const std::vector<std::pair<int, int>>& ranges);
    void removeScatteredRanges(const std::vector<std::pair<int, int>>& ranges);
    // Tells the view that the values of every row may have changed.
    void valuesChanged();
    // The rows' order under the current key and direction: new row -> old row.
    std::vector<int> sortedOrder() const;
    std::vector<int> pathOrder(bool descending) const;
    std::vector<int> valueOrder(bool descending) const;
    // The key a sort by value places the row by, under the current sort key.
    ValueKey valueKeyOf(int row) const;
    // Each listed row's place in the order by path, by row id.
    const std::vector<quint32>& pathRanks() const;
    // Renumbers the rows once many are gone, so that their memory can be given back.
    void compactRows();

    RowStore store_;
    // The rows as listed, and the new ones waiting, by their ids in the store.
    std::vector<quint32> order_;
    std::vector<quint32> pending_;
    // The key and direction the rows are in, if they are: a sort to it would change nothing, so
    // it is left out (a repeated drop of a large tree adds nothing to sort), and a sort by the
    // same key the other way round turns the rows round instead of comparing them.
    struct SortedAs
    {
        int key;
        Qt::SortOrder order;
        friend bool operator==(const SortedAs&, const SortedAs&) = default;
    };
    std::optional<SortedAs> sortedAs_;
    // The rows' values changed: their order under `key` (any key but the path's when none is
    // given) is no longer known.
    void forgetSortedOrder(std::optional<int> key = std::nullopt);
    quint64 revision_ = 0;
    QVariant rowDecoration_;
    bool sortingEnabled_ = false;
    int sortKey_ = PathColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    double roundTripMs_ = 0.0;
    bool millisecondTexts_ = false;
    // By row id, beside the store; empty when nothing is compressed or no page is measured.
    TransferSizes transfers_;
    std::vector<WaterfallBar> bars_;
    // The order by path depends on the paths alone and never ties (no two rows have one path),
    // so it is worked out once, by comparing paths, until rows come or are renumbered; every
    // later sort by path or by value (whose ties the path breaks) compares numbers. Rows
    // removed leave the others' places in order. Empty while not known.
    mutable std::vector<quint32> pathRanks_;
    mutable std::shared_ptr<const PathList> sharedPaths_;
    // Rows came, went or moved.
    void nextRevision();
};
