#include "ui/main_window/liste_view.h"

#include "ui/main_window/liste_accessible.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace {

// Above this many rows a change is repainted as a whole: Qt would otherwise work out a
// rectangle for every cell, eight per row, for a change that fills the visible part anyway.
constexpr int RowsRepaintedOneByOne = 64;

} // namespace

ListeView::ListeView(QWidget* parent)
    : QTableView(parent)
{
    ListeAccessible::install();
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    installRowHeader();
    connect(this, &QAbstractItemView::iconSizeChanged, this, &ListeView::fitRowHeight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setMinimumSectionSize(0);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ListeView::installRowHeader()
{
    // Never shown: it only gives every row the same height.
    auto* rows = new QHeaderView(Qt::Vertical, this);
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(0);
    setVerticalHeader(rows);
    fitRowHeight();
}

void ListeView::reset()
{
    QTableView::reset();
    // The row header keeps room for as many rows as it ever had, even when the list is empty;
    // a new one holds none. After the reset has been told to everyone, not during it.
    if (model() && model()->rowCount() == 0)
        QMetaObject::invokeMethod(this, &ListeView::replaceRowHeaderIfEmpty, Qt::QueuedConnection);
}

void ListeView::replaceRowHeaderIfEmpty()
{
    if (model() && model()->rowCount() == 0 && verticalHeader()->count() == 0)
        installRowHeader();
}

void ListeView::fitRowHeight()
{
    // What the item delegate asks for a row of text with its icon.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Äg");
    option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(height);
}

void ListeView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

QModelIndex ListeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, as in every list; a table would go to the
    // first and last column of the row.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

// Every drag is taken as a copy, so a file manager never moves or deletes the files it hands
// over; what the data means is for the window to decide.
bool ListeView::acceptAsCopy(QDropEvent* event)
{
    if (refusingDrops_) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void ListeView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptAsCopy(event);
}

void ListeView::dragMoveEvent(QDragMoveEvent* event)
{
    acceptAsCopy(event);
}

void ListeView::dropEvent(QDropEvent* event)
{
    if (acceptAsCopy(event))
        emit dropped(event->mimeData());
}

void ListeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

void ListeView::keyPressEvent(QKeyEvent* event)
{
    handlingKey_ = true;
    selectionChangedByKey_ = false;
    QTableView::keyPressEvent(event);
    handlingKey_ = false;
    if (selectionChangedByKey_)
        emit keyboardSelectionChanged();
}

void ListeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Qt's view would list every selected cell to tell a screen reader of the first one, eight
    // hundred thousand indexes when a drop selects a hundred thousand rows. The repaint needs
    // only the ranges; a screen reader hears of a single row as such and of anything larger
    // once, and asks the table for what it wants to know.
    QAbstractItemView::selectionChanged(selected, deselected);
    if (QAccessible::isActive())
        announceSelectionChange(selected, deselected);
    if (handlingKey_)
        selectionChangedByKey_ = true;
}

void ListeView::announceSelectionChange(const QItemSelection& selected,
                                        const QItemSelection& deselected)
{
    const auto singleRow = [](const QItemSelection& change) {
        return change.size() == 1 && change.first().top() == change.first().bottom()
                   ? change.first().top()
                   : -1;
    };
    const int addedRow = singleRow(selected);
    const int removedRow = singleRow(deselected);
    const int columns = model() ? model()->columnCount() : 0;
    const auto announce = [this, columns](QAccessible::Event kind, int row) {
        QAccessibleEvent event(this, kind);
        // The table numbers its cells row by row, the header row first.
        if (row >= 0)
            event.setChild((row + 1) * columns);
        QAccessible::updateAccessibility(&event);
    };
    const bool small = (selected.isEmpty() || addedRow >= 0) &&
                       (deselected.isEmpty() || removedRow >= 0) && columns > 0;
    if (!small) {
        announce(QAccessible::SelectionWithin, -1);
        return;
    }
    if (addedRow >= 0)
        announce(QAccessible::SelectionAdd, addedRow);
    if (removedRow >= 0)
        announce(QAccessible::SelectionRemove, removedRow);
}

void ListeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The screen reader's table numbers its cells without the hidden row header the table view
    // would count (liste_accessible.h), so the focus notice is sent here.
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid() && model()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild((current.row() + 1) * model()->columnCount() + current.column());
        QAccessible::updateAccessibility(&event);
    }
}

void ListeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() ||
        bottomRight.row() - topLeft.row() < RowsRepaintedOneByOne) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows keep their height, so there is nothing to lay out again, only to paint.
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

bool ListeView::viewportEvent(QEvent* event)
{
    // The rows have no tooltips of their own, so the list's own tooltip shows over them.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), viewport());
        return true;
    }
    return QTableView::viewportEvent(event);
}

void ListeView::setFillColumn(int column)
{
    fillColumn_ = column;
    header()->setSectionResizeMode(column, QHeaderView::Fixed);
    connect(header(), &QHeaderView::sectionResized, this, &ListeView::fitFillColumn,
            Qt::UniqueConnection);
    fitFillColumn();
}

void ListeView::updateGeometries()
{
    // Before the scroll range is worked out from the columns' widths.
    fitFillColumn();
    QTableView::updateGeometries();
}

void ListeView::fitFillColumn()
{
    QHeaderView* columns = header();
    if (fitting_ || fillColumn_ < 0 || fillColumn_ >= columns->count())
        return;
    int taken = 0;
    for (int column = 0; column < columns->count(); ++column) {
        if (column != fillColumn_ && !columns->isSectionHidden(column))
            taken += columns->sectionSize(column);
    }
    const int left = std::max(0, viewport()->width() - taken);
    if (columns->sectionSize(fillColumn_) == left)
        return;
    fitting_ = true;
    columns->resizeSection(fillColumn_, left);
    fitting_ = false;
}

std::vector<char> ListeView::selectedRowMask() const
{
    std::vector<char> mask(static_cast<std::size_t>(model() ? model()->rowCount() : 0), 0);
    // Walking the selection's ranges costs one step per selected row, where asking each row
    // would cost a search of all ranges per row.
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        const int last = std::min(range.bottom(), static_cast<int>(mask.size()) - 1);
        for (int row = std::max(0, range.top()); row <= last; ++row)
            mask[static_cast<std::size_t>(row)] = 1;
    }
    return mask;
}

std::vector<std::pair<int, int>> ListeView::runsOf(const std::vector<char>& mask)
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

void ListeView::selectRows(const std::vector<char>& mask)
{
    // Into an empty selection, as maximal runs: Qt compares an old selection with the new one
    // range by range, and a selection in many pieces slows every later query.
    QItemSelection runs;
    const int lastColumn = model()->columnCount() - 1;
    for (const auto& [first, last] : runsOf(mask))
        runs.append(
            QItemSelectionRange(model()->index(first, 0), model()->index(last, lastColumn)));
    if (!runs.isEmpty())
        selectionModel()->select(runs, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ListeView::invertSelection()
{
    std::vector<char> mask = selectedRowMask();
    for (char& flag : mask)
        flag = !flag;
    selectionModel()->clearSelection();
    selectRows(mask);
}

bool ListeView::selectsWholeList() const
{
    const QItemSelection selection = selectionModel()->selection();
    return selection.size() == 1 && selection.first().top() == 0 &&
           selection.first().bottom() == model()->rowCount() - 1;
}
