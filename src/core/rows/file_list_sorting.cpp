#include "core/rows/ascii_case.h"
#include "core/rows/file_list_model.h"
#include "core/rows/row_measuring.h"
#include "core/rows/value_order.h"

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

// The list's order by path for two paths: ASCII letters folded first, then the exact bytes.
int comparePaths(const QByteArray& a, const QByteArray& b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const unsigned char fa = static_cast<unsigned char>(fold(a[i]));
        const unsigned char fb = static_cast<unsigned char>(fold(b[i]));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return compareBytes(a, b);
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
    const ValueSort sort = sortKey_ == ChangeKeyColumn   ? ValueSort::Modified
                           : sortKey_ == LengthKeyColumn ? ValueSort::Length
                                                         : ValueSort::LoadTime;
    std::vector<ValueKey> keys(rows_.size());
    // Paths without upper-case letters, the usual case, compare by their bytes alone.
    std::vector<char> folds(rows_.size(), 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (sortKey_ >= ChangeKeyColumn)
            keys[i] = valueKey(sort, rows_[i]);
        folds[i] = hasUpperCaseAscii(rows_[i].path);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const std::size_t ra = std::size_t(a);
        const std::size_t rb = std::size_t(b);
        int c = 0;
        if (keys[ra] != keys[rb])
            c = keys[ra] < keys[rb] ? -1 : 1;
        else if (!folds[ra] && !folds[rb])
            c = compareBytes(rows_[ra].path, rows_[rb].path);
        else
            c = comparePaths(rows_[ra].path, rows_[rb].path);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a < b;
    });
    return order;
}

std::vector<int> FileListModel::sortRows()
{
    if (!sortingEnabled_ || rows_.size() < 2 || inSortOrder_)
        return {};
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ++revision_;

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
