// Selection commands, deleting the selected rows, sorting by a column header.

#include "ui/main_window/form1.h"

#include "core/rows/file_list_model.h"
#include "ui/main_window/liste_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

void Form1::ListeSelect(int mode)
{
    if (model_->rowCount() == 0)
        return;
    switch (mode) {
    case 0:
        liste_->selectionModel()->clearSelection();
        break;
    case 1:
        liste_->selectionModel()->select(
            QItemSelection(model_->index(0, 0),
                           model_->index(model_->rowCount() - 1, FileListModel::ColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    case 2:
        liste_->invertSelection();
        break;
    default:
        break;
    }
}

void Form1::sortKeepingSelection()
{
    // A selection of no rows or of every row stays what it is whatever the order, and Qt
    // carries a whole list selected as one range through a sort without looking at its rows.
    QItemSelectionModel* selection = liste_->selectionModel();
    if (!selection->hasSelection() || liste_->selectsWholeList()) {
        model_->sortRows();
        return;
    }
    // Left alone, Qt would follow every selected row through the sort one by one and leave the
    // selection in thousands of pieces. It is taken off and put back at the rows' new places.
    std::vector<char> mask = liste_->selectedRowMask();
    liste_->selectionModel()->clearSelection();
    const std::vector<int> moves = model_->sortRows();
    if (!moves.empty() && moves.size() == mask.size()) {
        std::vector<char> moved(mask.size(), 0);
        for (std::size_t row = 0; row < mask.size(); ++row)
            moved[std::size_t(moves[row])] = mask[row];
        mask.swap(moved);
    }
    liste_->selectRows(mask);
}

void Form1::ClearAllSelectedItems()
{
    const std::vector<std::pair<int, int>> ranges = ListeView::runsOf(liste_->selectedRowMask());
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
