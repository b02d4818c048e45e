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
    std::vector<quint32> folder;     // by rank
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
    FolderOrder order{folders, std::vector<quint32>(count), std::vector<quint32>(count)};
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

// A row's place in the order by path, taken from the store once before sorting.
struct PathKey
{
    const char* name;
    quint32 nameLength;
    quint32 folderRank;
};

std::vector<PathKey> pathKeys(const RowStore& store, const FolderOrder& folders,
                              const std::vector<quint32>& ids)
{
    std::vector<PathKey> keys(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QByteArrayView name = store.name(ids[i]);
        keys[i] = {name.data(), quint32(name.size()), folders.rank[store.row(ids[i]).folder]};
    }
    return keys;
}

// The list's order by path for two rows (less than, equal to or greater than 0): ASCII
// letters folded first, then the exact bytes, as comparePaths has it for whole paths.
int comparePathKeys(const RowStore& store, const FolderOrder& folders, const PathKey& a,
                    const PathKey& b)
{
    if (a.folderRank != b.folderRank) {
        const quint32 first = std::min(a.folderRank, b.folderRank);
        if (std::max(a.folderRank, b.folderRank) > folders.lastWithin[first])
            return a.folderRank < b.folderRank ? -1 : 1;
    }
    const QByteArrayView f = store.folderPath(folders.folder[a.folderRank]);
    const QByteArrayView g = store.folderPath(folders.folder[b.folderRank]);
    const QByteArrayView n(a.name, a.nameLength);
    const QByteArrayView m(b.name, b.nameLength);
    const qsizetype agreed = std::min(f.size(), g.size());
    if (const int folded = compareJoined(f, n, g, m, agreed, true))
        return folded;
    return compareJoined(f, n, g, m, a.folderRank == b.folderRank ? agreed : 0, false);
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

const std::vector<quint32>& FileListModel::pathRanks() const
{
    if (!pathRanks_.empty() || order_.empty())
        return pathRanks_;
    // Paths compare without regard to the case of ASCII letters, the way file managers list
    // them, so "Bilder" and "bilder" stand together; the exact bytes break ties.
    const FolderOrder folders = folderOrder(store_);
    const std::vector<PathKey> keys = pathKeys(store_, folders, order_);
    std::vector<quint32> order(order_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return comparePathKeys(store_, folders, keys[a], keys[b]) < 0;
    });
    pathRanks_.assign(store_.size(), 0);
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        pathRanks_[order_[order[rank]]] = quint32(rank);
    return pathRanks_;
}

std::vector<int> FileListModel::pathOrder(bool descending) const
{
    // Each rank belongs to one row at most; rows removed since leave gaps.
    const std::vector<quint32>& ranks = pathRanks();
    quint32 last = 0;
    for (const quint32 id : order_)
        last = std::max(last, ranks[id]);
    std::vector<int> byRank(std::size_t(last) + 1, -1);
    for (std::size_t row = 0; row < order_.size(); ++row)
        byRank[ranks[order_[row]]] = int(row);
    std::vector<int> order;
    order.reserve(order_.size());
    const auto take = [&order](int row) {
        if (row >= 0)
            order.push_back(row);
    };
    if (descending)
        std::for_each(byRank.rbegin(), byRank.rend(), take);
    else
        std::for_each(byRank.begin(), byRank.end(), take);
    return order;
}

std::vector<int> FileListModel::valueOrder(bool descending) const
{
    // The key columns hold fixed-width texts whose order is the order of these numbers; a row
    // without values has an empty key, which comes before every other. Comparing the numbers
    // keeps lengths of 4 GiB and more in order, where eight hex digits no longer suffice.
    const ValueSort sort = sortKey_ == ChangeKeyColumn   ? ValueSort::Modified
                           : sortKey_ == LengthKeyColumn ? ValueSort::Length
                                                         : ValueSort::LoadTime;
    // Sorted as they are, side by side, rather than through an index into the keys: a million
    // rows' keys do not fit in the cache.
    struct Keyed
    {
        ValueKey key;
        quint32 pathRank;
        int row;
    };
    const std::vector<quint32>& ranks = pathRanks();
    std::vector<Keyed> keyed(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        ValueKey key;
        if (sortKey_ == TransferColumn) {
            const FileRow row = rowValues(int(i));
            key = row.length == NotMeasured ? valueKey(ValueSort::Length, row)
                                            : ValueKey{transferBytes(int(i)), 0.0};
        } else if (sortKey_ == WaterfallColumn) {
            // By when each request starts; rows that are no request of a page come first.
            const WaterfallBar bar = waterfallBar(int(i));
            key = bar.present ? ValueKey{0, bar.startMs}
                              : ValueKey{std::numeric_limits<qint64>::min(), 0.0};
        } else if (sortKey_ >= ChangeKeyColumn) {
            const FileRow row = rowValues(int(i));
            key = valueKey(sort, row);
            // In thousandths where the texts show them, so that the order matches them, as the
            // report sorts.
            if (sort == ValueSort::LoadTime && millisecondTexts_ && row.length != NotMeasured)
                key.key = loadTimeTenths(row.seconds * 100.0f);
        }
        keyed[i] = {key, ranks[order_[i]], int(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return descending ? !(a.key < b.key) : a.key < b.key;
        return descending ? b.pathRank < a.pathRank : a.pathRank < b.pathRank;
    });
    std::vector<int> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].row;
    return order;
}

std::vector<int> FileListModel::sortRows()
{
    if (!sortingEnabled_ || order_.size() < 2 || inSortOrder_)
        return {};
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    nextRevision();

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
