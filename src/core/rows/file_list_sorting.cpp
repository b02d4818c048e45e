#include "core/rows/ascii_case.h"
#include "core/rows/file_list_model.h"
#include "core/rows/row_measuring.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const std::size_t common = static_cast<std::size_t>(std::min(a.size(), b.size()));
    if (const int c = std::memcmp(a.constData(), b.constData(), common))
        return c;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A row's place in a sort by path: the path with ASCII letters folded to lower case (shared,
// not copied, when it has none), so that memcmp can compare.
struct PathKey
{
    QByteArray folded;
    int row;
};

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
    std::vector<PathKey> keys;
    keys.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QByteArray& path = rows_[i].path;
        keys.push_back({hasUpperCaseAscii(path) ? path.toLower() : path, int(i)});
    }
    std::sort(keys.begin(), keys.end(), [&](const PathKey& a, const PathKey& b) {
        int c = compareBytes(a.folded, b.folded);
        if (c == 0)
            c = compareBytes(rows_[std::size_t(a.row)].path, rows_[std::size_t(b.row)].path);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    });
    std::vector<int> order(rows_.size());
    std::transform(keys.begin(), keys.end(), order.begin(),
                   [](const PathKey& key) { return key.row; });
    return order;
}

std::vector<int> FileListModel::valueOrder(bool descending) const
{
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // The key columns hold fixed-width texts whose order is the order of these numbers; a row
    // without values has an empty key, which comes before every other. Comparing the numbers
    // keeps lengths of 4 GiB and more in order, where eight hex digits no longer suffice.
    std::vector<qint64> keys(rows_.size(), 0);
    if (sortKey_ >= ChangeKeyColumn) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const FileRow& row = rows_[i];
            if (row.length == NotMeasured) {
                keys[i] = std::numeric_limits<qint64>::min();
                continue;
            }
            switch (sortKey_) {
            case ChangeKeyColumn:
                keys[i] = row.modified;
                break;
            case LengthKeyColumn:
                keys[i] = row.length;
                break;
            default:
                keys[i] = loadTimeTenths(row.seconds);
                break;
            }
        }
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const qint64 ka = keys[std::size_t(a)];
        const qint64 kb = keys[std::size_t(b)];
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        return a < b;
    });
    return order;
}

std::vector<int> FileListModel::sortRows()
{
    if (!sortingEnabled_ || rows_.size() < 2 || inSortOrder_)
        return {};
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    const std::vector<int> order = sortedOrder();
    std::vector<int> newRowOf(order.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        newRowOf[std::size_t(order[position])] = static_cast<int>(position);

    // Rows are moved into place along the permutation's cycles, so no second copy of the list
    // is ever needed.
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        std::size_t position = start;
        FileRow moving = std::move(rows_[start]);
        while (true) {
            placed[position] = true;
            const std::size_t source = std::size_t(order[position]);
            if (source == start) {
                rows_[position] = std::move(moving);
                break;
            }
            rows_[position] = std::move(rows_[source]);
            position = source;
        }
    }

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
