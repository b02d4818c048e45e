/*
 * Gives a screen reader the file list as a table of only the columns the header shows. A factory,
 * installed once, hands Qt a ListeAccessible for each ListeView. The table makes a ListeCell the
 * first time a child number is asked for, registers it with Qt and keeps its id in cells_ under
 * that number. A child number is (row + 1) × model columns + column, so row -1 yields the header
 * cells. Every model change drops the kept cells, so a number never stays with a row that has
 * moved.
 */
#include "ui/main_window/liste_accessible.h"

#include "ui/main_window/liste_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

// One cell of the list, or with row -1 the header of a column.
class ListeCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // Row -1 leaves the index invalid and marks a header cell. Otherwise the persistent index
    // follows its row through sorts and becomes invalid when the row is removed.
    ListeCell(ListeView* view, int row, int column)
        : view_(view)
        , index_(row >= 0 ? view->model()->index(row, column) : QModelIndex())
        , column_(column)
        , header_(row < 0)
    {}

    // The QPointer turns null once the list is destroyed, which makes every cell of it invalid.
    bool isValid() const override { return view_ && (header_ || index_.isValid()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Name and Value give the same text: the column's header title for a header cell, the
    // displayed text for any other cell.
    QString text(QAccessible::Text part) const override
    {
        if (!isValid() || (part != QAccessible::Name && part != QAccessible::Value))
            return QString();
        if (header_)
            return view_->model()->headerData(column_, Qt::Horizontal).toString();
        return index_.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The section's place in the header viewport is mapped to the screen; the rectangle is as
        // wide as the section and as tall as the whole header.
        if (header_) {
            const QHeaderView* header = view_->header();
            const QPoint corner = header->viewport()->mapToGlobal(
                QPoint(header->sectionViewportPosition(column_), 0));
            return QRect(corner, QSize(header->sectionSize(column_), header->height()));
        }
        // visualRect is in viewport coordinates, so it is shifted by the viewport's screen origin.
        const QRect place = view_->visualRect(index_);
        return place.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return header_ ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // A header cell reports no state at all, so it is neither selectable nor focusable.
        if (header_)
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index_);
        // Both row and column must match the current index: a row has one cell per column, but
        // only one of them holds the focus.
        state.focused = view_->hasFocus() && view_->currentIndex().row() == index_.row() &&
                        index_.column() == view_->currentIndex().column();
        // A row scrolled out of the viewport reads as invisible.
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* list = table();
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        if (header_ || !table)
            return {};
        // The header row is the first row of children.
        return {list->child(column_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // Gives the position among the shown columns, not the model column. With shown columns [1,
        // 2, 5], model column 5 gives 2; a hidden column gives -1.
        auto* list = dynamic_cast<ListeAccessible*>(table());
        return list ? static_cast<int>(list->shownColumns().indexOf(column_)) : -1;
    }
    int rowIndex() const override { return header_ || !isValid() ? -1 : index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int row() const { return header_ ? -1 : index_.row(); }
    int column() const { return column_; }

private:
    QPointer<ListeView> view_;
    QPersistentModelIndex index_;
    int column_;
    bool header_;
};

// Only a widget whose class name matches ListeView's gets this table; for every other object the
// factory returns nullptr.
QAccessibleInterface* listeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(ListeView::staticMetaObject.className()) &&
        object->isWidgetType())
        return new ListeAccessible(static_cast<ListeView*>(object));
    return nullptr;
}

} // namespace

ListeAccessible::ListeAccessible(ListeView* view)
    : QAccessibleWidget(view, QAccessible::Table)
{}

ListeAccessible::~ListeAccessible()
{
    forgetCells();
}

void ListeAccessible::install()
{
    // The static is initialised exactly once, so repeated calls register the factory only one
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(listeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ListeView* ListeAccessible::view() const
{
    return static_cast<ListeView*>(widget());
}

int ListeAccessible::modelColumns() const
{
    return view()->model() ? view()->model()->columnCount() : 0;
}

// Walks the header in visual order and maps each position to its model column, so a moved column
// appears where the user sees it. Visual order [2, 0, 1] with column 0 hidden gives [2, 1].
QList<int> ListeAccessible::shownColumns() const
{
    QList<int> columns;
    const QHeaderView* header = view()->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// With 5 model columns, row 3 column 2 gives 4 × 5 + 2 = 22, and the header of column 2 gives 2.
int ListeAccessible::childIndex(int row, int column) const
{
    return (row + 1) * modelColumns() + column;
}

void* ListeAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int ListeAccessible::childCount() const
{
    // Counts all model columns, hidden ones included, so the numbering agrees with the view's
    // notices; child() returns nullptr for the hidden ones.
    return view()->model() ? (rowCount() + 1) * modelColumns() : 0;
}

QAccessibleInterface* ListeAccessible::child(int index) const
{
    const int columns = modelColumns();
    if (columns == 0 || index < 0 || index >= childCount())
        return nullptr;
    // The reverse of childIndex: with 5 columns, 22 gives row 22 / 5 - 1 = 3 and column 22 % 5 =
    // 2.
    const int row = index / columns - 1;
    const int column = index % columns;
    if (view()->header()->isSectionHidden(column))
        return nullptr;
    const auto known = cells_.constFind(index);
    if (known != cells_.constEnd()) {
        const auto* cell = static_cast<const ListeCell*>(QAccessible::accessibleInterface(*known));
        // A cell follows its row when the list is sorted; then it is made anew for this place.
        if (cell && cell->isValid() && cell->row() == row)
            return QAccessible::accessibleInterface(*known);
        // The outdated cell is unregistered before a new one takes its number.
        QAccessible::deleteAccessibleInterface(*known);
        cells_.erase(known);
    }
    auto* cell = new ListeCell(view(), row, column);
    // The registry keeps the cell; cells_ holds only its id, which is what forgetCells later
    // deletes.
    cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int ListeAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Anything that is not a cell of this list gives -1. A header cell has row -1, so its number
    // is simply its column.
    const auto* cell = dynamic_cast<const ListeCell*>(child);
    if (!cell || !cell->isValid())
        return -1;
    return childIndex(cell->row(), cell->column());
}

QAccessibleInterface* ListeAccessible::childAt(int x, int y) const
{
    // The screen point is mapped into the viewport. A point outside every row gives an invalid
    // index and therefore no child.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(childIndex(index.row(), index.column())) : nullptr;
}

QAccessibleInterface* ListeAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid())
        return nullptr;
    return child(childIndex(current.row(), current.column()));
}

QAccessibleInterface* ListeAccessible::cellAt(int row, int column) const
{
    // Here the column is a position among the shown columns and is turned into a model column
    // first.
    const QList<int> shown = shownColumns();
    if (row < 0 || row >= rowCount() || column < 0 || column >= shown.size())
        return nullptr;
    return child(childIndex(row, shown[column]));
}

QString ListeAccessible::columnDescription(int column) const
{
    const QList<int> shown = shownColumns();
    if (column < 0 || column >= shown.size() || !view()->model())
        return QString();
    return view()->model()->headerData(shown[column], Qt::Horizontal).toString();
}

int ListeAccessible::columnCount() const
{
    return static_cast<int>(shownColumns().size());
}

int ListeAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

int ListeAccessible::selectedCellCount() const
{
    // Rows are only ever selected whole, so 3 selected rows with 4 shown columns give 12 cells.
    return selectedRowCount() * columnCount();
}

int ListeAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

QList<QAccessibleInterface*> ListeAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const QList<int> shown = shownColumns();
    for (int row : selectedRows()) {
        for (int column : shown)
            cells.append(child(childIndex(row, column)));
    }
    return cells;
}

QList<int> ListeAccessible::selectedRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = view()->selectionModel();
    if (!selection)
        return rows;
    // Selection ranges can overlap and come in any order; sorting and then std::unique leave each
    // row once. Ranges 5–7 and 2–6 give 2 to 7.
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ListeAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = view()->selectionModel();
    // Column 0 stands for the whole row, because the list selects whole rows.
    return selection && view()->model() && selection->isSelected(view()->model()->index(row, 0));
}

bool ListeAccessible::selectRow(int row)
{
    return changeRowSelection(row, QItemSelectionModel::Select);
}

bool ListeAccessible::unselectRow(int row)
{
    return changeRowSelection(row, QItemSelectionModel::Deselect);
}

bool ListeAccessible::changeRowSelection(int row, QItemSelectionModel::SelectionFlag change)
{
    // An out-of-range row changes nothing and returns false.
    if (!view()->model() || row < 0 || row >= rowCount())
        return false;
    // The Rows flag extends the change from column 0 to every column of the row.
    view()->selectionModel()->select(view()->model()->index(row, 0),
                                     change | QItemSelectionModel::Rows);
    return true;
}

void ListeAccessible::modelChange(QAccessibleTableModelChangeEvent*)
{
    // Rows came, went or moved: a cell made before may stand for another row now.
    forgetCells();
}

void ListeAccessible::forgetCells()
{
    // std::as_const keeps the loop from detaching the hash before it is cleared.
    for (QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
}
