// Selection commands, deleting the selected rows, sorting by a column header.

#include "ui/main_window/form1.h"

#include "core/rows/file_list_model.h"
#include "ui/main_window/liste_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// The selected rows as ascending ranges of whole rows.
std::vector<std::pair<int, int>> selectedRanges(const std::vector<char>& mask)
{
    std::vector<std::pair<int, int>> ranges;
    const int count = static_cast<int>(mask.size());
    for (int row = 0; row < count;) {
        if (!mask[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && mask[static_cast<std::size_t>(row)])
            ++row;
        ranges.emplace_back(first, row - 1);
    }
    return ranges;
}

} // namespace

std::vector<char> Form1::selectedRowMask() const
{
    std::vector<char> mask(static_cast<std::size_t>(model_->rowCount()), 0);
    // Walking the selection's ranges costs one step per selected row, where asking each row
    // would cost a search of all ranges per row.
    const QItemSelection selection = liste_->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        const int last = std::min(range.bottom(), static_cast<int>(mask.size()) - 1);
        for (int row = std::max(0, range.top()); row <= last; ++row)
            mask[static_cast<std::size_t>(row)] = 1;
    }
    return mask;
}

void Form1::ListeSelect(int mode)
{
    QItemSelectionModel* selection = liste_->selectionModel();
    const int rowCount = model_->rowCount();
    if (rowCount == 0)
        return;
    const int lastColumn = FileListModel::ColumnCount - 1;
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
        std::vector<char> mask = selectedRowMask();
        for (char& flag : mask)
            flag = !flag;
        selection->clearSelection();
        selectRows(mask);
        break;
    }
    default:
        break;
    }
}

void Form1::selectRows(const std::vector<char>& mask)
{
    // Into an empty selection, as maximal runs: Qt compares an old selection with the new one
    // range by range, and a selection in many pieces slows every later query.
    QItemSelection runs;
    const int lastColumn = FileListModel::ColumnCount - 1;
    for (const auto& [first, last] : selectedRanges(mask))
        runs.append(QItemSelectionRange(model_->index(first, 0), model_->index(last, lastColumn)));
    if (!runs.isEmpty())
        liste_->selectionModel()->select(runs,
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool Form1::selectionIsWholeList() const
{
    const QItemSelection selection = liste_->selectionModel()->selection();
    return selection.size() == 1 && selection.first().top() == 0 &&
           selection.first().bottom() == model_->rowCount() - 1;
}

void Form1::sortKeepingSelection()
{
    // A selection of no rows or of every row stays what it is whatever the order, and Qt
    // carries a whole list selected as one range through a sort without looking at its rows.
    QItemSelectionModel* selection = liste_->selectionModel();
    if (!selection->hasSelection() || selectionIsWholeList()) {
        model_->sortRows();
        return;
    }
    // Left alone, Qt would follow every selected row through the sort one by one and leave the
    // selection in thousands of pieces. It is taken off and put back at the rows' new places.
    std::vector<char> mask = selectedRowMask();
    liste_->selectionModel()->clearSelection();
    const std::vector<int> moves = model_->sortRows();
    if (!moves.empty() && moves.size() == mask.size()) {
        std::vector<char> moved(mask.size(), 0);
        for (std::size_t row = 0; row < mask.size(); ++row)
            moved[std::size_t(moves[row])] = mask[row];
        mask.swap(moved);
    }
    selectRows(mask);
}

void Form1::ClearAllSelectedItems()
{
    const std::vector<std::pair<int, int>> ranges = selectedRanges(selectedRowMask());
    model_->removeRowRanges(ranges);
}

void Form1::Liste_HeaderClick(int column)
{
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
        model_->setSortingEnabled(true);
    }
    sortKeepingSelection();
    QHeaderView* header = liste_->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column - 1, model_->sortOrder());
    recalculateWithoutBlocking();
}

void Form1::Liste_Click()
{
    recalculateWithoutBlocking();
}
