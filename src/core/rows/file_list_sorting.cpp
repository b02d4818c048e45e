#include "core/rows/file_list_model.h"
#include "core/rows/name_order.h"
#include "core/rows/row_measuring.h"
#include "core/rows/two_core_sort.h"
#include "core/rows/value_order.h"

#include <algorithm>
#include <atomic>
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

// A row's place in the order by path, as the comparisons need it.
struct PathKey
{
    const char* name;
    quint32 nameLength;
    quint32 folderRank;
};

// What a sort by path compares first, side by side for every row: within one folder most pairs
// of names already differ in their first sixteen bytes (ASCII letters folded, big-endian, the
// end of a shorter name as zeros, which no name holds), and rows of folders apart from each
// other are in the order of their folders. The name itself is only looked up past that.
struct PathItem
{
    quint64 prefix[2];
    quint32 folderRank;
    quint32 row;
};

void foldedPrefix(QByteArrayView name, quint64 (&prefix)[2])
{
    for (qsizetype half = 0; half < 2; ++half) {
        quint64 bytes = 0;
        for (qsizetype i = half * 8; i < half * 8 + 8; ++i)
            bytes = (bytes << 8) | (i < name.size() ? foldedByte(name[i]) : 0u);
        prefix[half] = bytes;
    }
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
    sortKey_ = key;
}

void FileListModel::setSortOrder(Qt::SortOrder order)
{
    sortOrder_ = order;
}

void FileListModel::forgetSortedOrder(std::optional<int> key)
{
    if (sortedAs_ && (key ? sortedAs_->key == *key : sortedAs_->key != PathColumn))
        sortedAs_.reset();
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
    const auto make = [&](PathItem* items, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const quint32 id = order_[i];
            PathItem& item = items[i];
            foldedPrefix(store_.name(id), item.prefix);
            item.folderRank = folders.rank[store_.row(id).folder];
            item.row = quint32(i);
        }
    };
    const auto name = [&](const PathItem& item) { return store_.name(order_[item.row]); };
    const auto less = [&](const PathItem& a, const PathItem& b) {
        if (a.folderRank == b.folderRank) {
            // One folder: its path is the same before both names.
            if (a.prefix[0] != b.prefix[0])
                return a.prefix[0] < b.prefix[0];
            if (a.prefix[1] != b.prefix[1])
                return a.prefix[1] < b.prefix[1];
            return comparePaths(name(a), name(b)) < 0;
        }
        if (std::max(a.folderRank, b.folderRank) >
            folders.lastWithin[std::min(a.folderRank, b.folderRank)])
            return a.folderRank < b.folderRank;
        const QByteArrayView n = name(a);
        const QByteArrayView m = name(b);
        return comparePathKeys(store_, folders, {n.data(), quint32(n.size()), a.folderRank},
                               {m.data(), quint32(m.size()), b.folderRank}) < 0;
    };
    pathRanks_.assign(store_.size(), 0);
    quint32 rank = 0;
    sortOnTwoCores<PathItem>(order_.size(), make, less,
                             [&](const PathItem& item) { pathRanks_[order_[item.row]] = rank++; });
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

ValueKey FileListModel::valueKeyOf(int row) const
{
    // The key columns hold fixed-width texts whose order is the order of these numbers; a row
    // without values has an empty key, which comes before every other. Comparing the numbers
    // keeps lengths of 4 GiB and more in order, where eight hex digits no longer suffice.
    if (sortKey_ == TransferColumn) {
        const FileRow values = rowValues(row);
        return values.length == NotMeasured ? valueKey(ValueSort::Length, values)
                                            : ValueKey{transferBytes(row), 0.0};
    }
    if (sortKey_ == WaterfallColumn) {
        // By when each request starts; rows that are no request of a page come first.
        const WaterfallBar bar = waterfallBar(row);
        return bar.present ? ValueKey{0, bar.startMs}
                           : ValueKey{std::numeric_limits<qint64>::min(), 0.0};
    }
    if (sortKey_ < ChangeKeyColumn)
        return {};
    const ValueSort sort = sortKey_ == ChangeKeyColumn   ? ValueSort::Modified
                           : sortKey_ == LengthKeyColumn ? ValueSort::Length
                                                         : ValueSort::LoadTime;
    const FileRow values = rowValues(row);
    ValueKey key = valueKey(sort, values);
    // In thousandths where the texts show them, so that the order matches them, as the report
    // sorts.
    if (sort == ValueSort::LoadTime && millisecondTexts_ && values.length != NotMeasured)
        key.key = loadTimeTenths(values.seconds * 100.0f);
    return key;
}

std::vector<int> FileListModel::valueOrder(bool descending) const
{
    // Sorted ascending, with the path breaking ties; descending is that order turned round,
    // ties included.
    const std::vector<quint32>& ranks = pathRanks();
    std::vector<int> order(order_.size());
    std::size_t next = 0;
    const auto take = [&](const auto& item) {
        order[descending ? order.size() - 1 - next : next] = item.row;
        ++next;
    };
    // Where the values fit in one number, the rows' keys are sixteen bytes, side by side (a
    // million rows' keys do not fit in the cache, so nothing is reached through an index).
    const std::optional<ValueSort> packable =
        sortKey_ == ChangeKeyColumn                                 ? ValueSort::Modified
        : sortKey_ == LengthKeyColumn || sortKey_ == TransferColumn ? ValueSort::Length
        : sortKey_ == LoadTimeKeyColumn                             ? ValueSort::LoadTime
                                                                    : std::optional<ValueSort>();
    if (packable) {
        struct Packed
        {
            quint64 key;
            quint32 pathRank;
            int row;
        };
        std::atomic<bool> fits = true;
        sortOnTwoCores<Packed>(
            order_.size(),
            [&](Packed* items, std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) {
                    const std::optional<quint64> key =
                        packedValueKey(*packable, valueKeyOf(int(i)));
                    if (!key)
                        fits = false;
                    items[i] = {key.value_or(0), ranks[order_[i]], int(i)};
                }
            },
            [](const Packed& a, const Packed& b) {
                return a.key != b.key ? a.key < b.key : a.pathRank < b.pathRank;
            },
            take);
        if (fits)
            return order;
        next = 0;
    }
    struct Keyed
    {
        ValueKey key;
        quint32 pathRank;
        int row;
    };
    sortOnTwoCores<Keyed>(
        order_.size(),
        [&](Keyed* items, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                items[i] = {valueKeyOf(int(i)), ranks[order_[i]], int(i)};
        },
        [](const Keyed& a, const Keyed& b) {
            return a.key != b.key ? a.key < b.key : a.pathRank < b.pathRank;
        },
        take);
    return order;
}

std::vector<int> FileListModel::sortRows()
{
    if (!sortingEnabled_ || order_.size() < 2)
        return {};
    const SortedAs wanted{sortKey_, sortOrder_};
    if (sortedAs_ == wanted)
        return {};
    // Every order here is total (the path breaks every tie), so the other direction of the same
    // key is the rows turned round, whatever their values.
    const bool turnRound = sortedAs_ && sortedAs_->key == sortKey_;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    nextRevision();

    std::vector<int> order;
    if (turnRound) {
        order.resize(order_.size());
        std::iota(order.rbegin(), order.rend(), 0);
    } else {
        order = sortedOrder();
    }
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

    sortedAs_ = wanted;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return newRowOf;
}
