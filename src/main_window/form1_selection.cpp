// Selection commands, deleting the selected rows, sorting by a column header.

#include "main_window/form1.h"

#include "main_window/file_list_model.h"
#include "main_window/liste_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// The selected rows as ascending ranges of whole rows.
std::vector<std::pair<int, int>> selectedRanges(const std::vector<char>& mask)
{
    std::vector<std::pair<int, int>> ranges;
    const int count = static_cast<int>(mask.size());
    // Collects each run of set flags as one inclusive pair (first, last). For example, the mask
    // 0,1,1,0,1 gives (1,2) and (4,4), and an empty mask gives no ranges.
    for (int row = 0; row < count;) {
        if (!mask[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && mask[static_cast<std::size_t>(row)])
            ++row;
        // The inner loop stops on the first unset row or at count, so the run ends one row before.
        ranges.emplace_back(first, row - 1);
    }
    return ranges;
}

} // namespace

void Form1::ListeSelect(int mode)
{
    QItemSelectionModel* selection = liste_->selectionModel();
    const int rowCount = model_->rowCount();
    // An empty list has nothing to clear, select or invert.
    if (rowCount == 0)
        return;
    const int lastColumn = FileListModel::ColumnCount - 1;
    // Mode 0 clears the selection, 1 selects every row and 2 inverts it; any other value does
    // nothing.
    switch (mode) {
    case 0:
        selection->clearSelection();
        break;
    case 1:
        selection->select(
            QItemSelection(model_->index(0, 0), model_->index(rowCount - 1, lastColumn)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    case 2: {
        // The inverse is built as ranges, the gaps between the selected runs.
        std::vector<char> mask = selectedRowMask();
        // For example, five rows with 1 and 2 selected give the flipped mask 1,0,0,1,1, which
        // becomes the ranges (0,0) and (3,4).
        for (char& flag : mask)
            flag = !flag;
        QItemSelection inverse;
        for (const auto& [first, last] : selectedRanges(mask))
            inverse.append(
                QItemSelectionRange(model_->index(first, 0), model_->index(last, lastColumn)));
        // ClearAndSelect replaces the old selection. If every row was selected, the inverse is
        // empty and the selection ends up cleared.
        selection->select(inverse, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    }
    default:
        break;
    }
}

void Form1::ClearAllSelectedItems()
{
    const std::vector<std::pair<int, int>> ranges = selectedRanges(selectedRowMask());
    // The model receives ascending, inclusive row ranges.
    model_->removeRowRanges(ranges);
}

void Form1::Liste_HeaderClick(int column)
{
    // A second click on the same column only flips the order and keeps the key; setSortOrder sorts
    // again if sorting is on.
    if (column == LastSortColumn) {
        model_->setSortOrder(model_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
    } else {
        LastSortColumn = column;
        // "Größe", "Datum" and "Dauer" sort by their hidden keys, any other column by itself.
        int key = column - 1;
        if (column == 2)
            key = FileListModel::LengthKeyColumn;
        else if (column == 3)
            key = FileListModel::ChangeKeyColumn;
        else if (column == 4)
            key = FileListModel::LoadTimeKeyColumn;
        model_->setSortKey(key);
        // setSortKey sorts only while sorting is on. On the first click, turning sorting on does
        // the sort instead.
        if (!model_->sortingEnabled())
            model_->setSortingEnabled(true);
    }
    QHeaderView* header = liste_->header();
    header->setSortIndicatorShown(true);
    // The header's sections are counted from 0, hence column - 1.
    header->setSortIndicator(column - 1, model_->sortOrder());
    ChkSituation();
}

void Form1::Liste_Click()
{
    ChkSituation();
}
