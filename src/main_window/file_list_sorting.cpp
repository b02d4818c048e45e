#include "main_window/file_list_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// Paths compare without regard to the case of ASCII letters, the way file managers list them,
// so "Bilder" and "bilder" stand together; the exact bytes break ties so the order is total.
int comparePaths(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const auto* left = reinterpret_cast<const unsigned char*>(a.constData());
    const auto* right = reinterpret_cast<const unsigned char*>(b.constData());
    for (qsizetype i = 0; i < common; ++i) {
        unsigned char l = left[i];
        unsigned char r = right[i];
        if (l == r)
            continue;
        if (l >= 'A' && l <= 'Z')
            l += 'a' - 'A';
        if (r >= 'A' && r <= 'Z')
            r += 'a' - 'A';
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(common));
}

} // namespace

void FileListModel::setSortingEnabled(bool enabled)
{
    sortingEnabled_ = enabled;
    if (enabled)
        sortRows();
}

void FileListModel::setSortKey(int key)
{
    sortKey_ = key;
    if (sortingEnabled_)
        sortRows();
}

void FileListModel::setSortOrder(Qt::SortOrder order)
{
    sortOrder_ = order;
    if (sortingEnabled_)
        sortRows();
}

std::vector<int> FileListModel::sortedOrder() const
{
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = sortOrder_ == Qt::DescendingOrder;

    if (sortKey_ == PathColumn) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = comparePaths(rows_[std::size_t(a)].path, rows_[std::size_t(b)].path);
            return descending ? c > 0 : c < 0;
        });
        return order;
    }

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

void FileListModel::sortRows()
{
    if (rows_.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    const std::vector<int> order = sortedOrder();
    std::vector<int> newRowOf(order.size());
    std::deque<FileRow> sorted;
    for (std::size_t position = 0; position < order.size(); ++position) {
        newRowOf[std::size_t(order[position])] = static_cast<int>(position);
        sorted.push_back(std::move(rows_[std::size_t(order[position])]));
    }
    rows_.swap(sorted);

    // The view's selection and current row live in persistent indexes; they move with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRowOf[std::size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
