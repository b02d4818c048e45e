#include "core/rows/file_list_model.h"
#include "core/rows/name_order.h"
#include "core/rows/row_measuring.h"
#include "core/rows/value_order.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {

unsigned foldedByte(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
}

// Compares the joined paths f + n and g + m from byte `from` on, ASCII letters folded or
// exactly; the bytes before `from` are known to agree.
int compareJoined(QByteArrayView f, QByteArrayView n, QByteArrayView g, QByteArrayView m,
                  qsizetype from, bool fold)
{
    const qsizetype aLength = f.size() + n.size();
    const qsizetype bLength = g.size() + m.size();
    for (qsizetype i = from;; ++i) {
        if (i == aLength || i == bLength)
            return int(aLength > i) - int(bLength > i); // the shorter comes first
        const char a = i < f.size() ? f[i] : n[i - f.size()];
        const char b = i < g.size() ? g[i] : m[i - g.size()];
        const unsigned ca = fold ? foldedByte(a) : static_cast<unsigned char>(a);
        const unsigned cb = fold ? foldedByte(b) : static_cast<unsigned char>(b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

bool isFoldedPrefix(QByteArrayView prefix, QByteArrayView text)
{
    if (prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldedByte(prefix[i]) != foldedByte(text[i]))
            return false;
    }
    return true;
}

// The folders of the rows in the list's path order. A row's path is its folder and its name;
// two rows whose folders differ, neither beginning like the other, are in the order of their
// folders, whatever their names. Only where one folder begins like the other (with ASCII
// letters folded: "/w/" and "/w/sub/", or "/w/A/" and "/w/a/") do the names decide, and those
// folders follow the shorter one in a run of their own.
struct FolderOrder
{
    std::vector<quint32> rank;       // by folder
    std::vector<quint32> lastWithin; // by rank: the last rank of the run of folders beginning
                                     // like the one of this rank
};

FolderOrder folderOrder(const RowStore& store)
{
    const quint32 count = store.folderCount();
    std::vector<quint32> folders(count);
    std::iota(folders.begin(), folders.end(), 0u);
    std::sort(folders.begin(), folders.end(), [&store](quint32 a, quint32 b) {
        return comparePaths(store.folderPath(a), store.folderPath(b)) < 0;
    });
    FolderOrder order{std::vector<quint32>(count), std::vector<quint32>(count)};
    std::vector<quint32> open; // ranks whose run is still going on, each beginning the next
    for (quint32 rank = 0; rank < count; ++rank) {
        order.rank[folders[rank]] = rank;
        const QByteArrayView folder = store.folderPath(folders[rank]);
        while (!open.empty() && !isFoldedPrefix(store.folderPath(folders[open.back()]), folder)) {
            order.lastWithin[open.back()] = rank - 1;
            open.pop_back();
        }
        open.push_back(rank);
    }
    for (const quint32 rank : open)
        order.lastWithin[rank] = count - 1;
    return order;
}

// The list's order by path for two rows (less than, equal to or greater than 0): ASCII
// letters folded first, then the exact bytes, as comparePaths has it for whole paths.
int comparePathsOf(const RowStore& store, const FolderOrder& folders, quint32 a, quint32 b)
{
    const quint32 folderA = store.row(a).folder;
    const quint32 folderB = store.row(b).folder;
    const QByteArrayView f = store.folder(a);
    const QByteArrayView g = store.folder(b);
    if (folderA != folderB) {
        const quint32 rankA = folders.rank[folderA];
        const quint32 rankB = folders.rank[folderB];
        const quint32 first = std::min(rankA, rankB);
        if (std::max(rankA, rankB) > folders.lastWithin[first])
            return rankA < rankB ? -1 : 1;
    }
    const QByteArrayView n = store.name(a);
    const QByteArrayView m = store.name(b);
    const qsizetype agreed = std::min(f.size(), g.size());
    if (const int folded = compareJoined(f, n, g, m, agreed, true))
        return folded;
    return compareJoined(f, n, g, m, folderA == folderB ? agreed : 0, false);
}

} // namespace

void FileListModel::setSortingEnabled(bool enabled)
{
    sortingEnabled_ = enabled;
}

void FileListModel::setSortKey(int key)
{
    if (key != sortKey_)
        inSortOrder_ = false;
    sortKey_ = key;
}

void FileListModel::setSortOrder(Qt::SortOrder order)
{
    if (order != sortOrder_)
        inSortOrder_ = false;
    sortOrder_ = order;
}

std::vector<int> FileListModel::sortedOrder() const
{
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    return sortKey_ == PathColumn ? pathOrder(descending) : valueOrder(descending);
}

std::vector<int> FileListModel::pathOrder(bool descending) const
{
    // Paths compare without regard to the case of ASCII letters, the way file managers list
    // them, so "Bilder" and "bilder" stand together; the exact bytes break ties, then the
    // current order, so equal keys keep their places.
    const FolderOrder folders = folderOrder(store_);
    std::vector<int> order(order_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = comparePathsOf(store_, folders, rowId(a), rowId(b));
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a < b;
    });
    return order;
}

std::vector<int> FileListModel::valueOrder(bool descending) const
{
    std::vector<int> order(order_.size());
    std::iota(order.begin(), order.end(), 0);
    // The key columns hold fixed-width texts whose order is the order of these numbers; a row
    // without values has an empty key, which comes before every other. Comparing the numbers
    // keeps lengths of 4 GiB and more in order, where eight hex digits no longer suffice.
    const ValueSort sort = sortKey_ == ChangeKeyColumn   ? ValueSort::Modified
                           : sortKey_ == LengthKeyColumn ? ValueSort::Length
                                                         : ValueSort::LoadTime;
    std::vector<ValueKey> keys(order_.size());
    if (sortKey_ >= ChangeKeyColumn) {
        for (std::size_t i = 0; i < order_.size(); ++i)
            keys[i] = valueKey(sort, rowValues(int(i)));
    }
    const FolderOrder folders = folderOrder(store_);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const std::size_t ra = std::size_t(a);
        const std::size_t rb = std::size_t(b);
        int c = 0;
        if (keys[ra] != keys[rb])
            c = keys[ra] < keys[rb] ? -1 : 1;
        else
            c = comparePathsOf(store_, folders, rowId(a), rowId(b));
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a < b;
    });
    return order;
}

std::vector<int> FileListModel::sortRows()
{
    if (!sortingEnabled_ || order_.size() < 2 || inSortOrder_)
        return {};
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ++revision_;

    const std::vector<int> order = sortedOrder();
    std::vector<int> newRowOf(order.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        newRowOf[std::size_t(order[position])] = static_cast<int>(position);

    std::vector<quint32> sorted(order.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        sorted[position] = order_[std::size_t(order[position])];
    order_.swap(sorted);

    // The view's current row and anything else it keeps lives in persistent indexes; they move
    // with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRowOf[std::size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);

    inSortOrder_ = true;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return newRowOf;
}
