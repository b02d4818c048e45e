#pragma once

#include <QHeaderView>
#include <QMimeData>
#include <QTableView>

#include <utility>
#include <vector>

// The file list's view: a report list with several selected rows at once. It takes every drag
// (the window decides what the dropped data means) and reports a click anywhere in it and a
// selection changed from the keyboard. A table view without its grid and row header looks and
// acts like a report list, and unlike a tree view it keeps nothing per row: a list of a million
// files would otherwise carry forty megabytes of view items, kept even after it is cleared.
class ListeView : public QTableView
{
    Q_OBJECT

public:
    explicit ListeView(QWidget* parent = nullptr);

    // The column titles, which sort the list when clicked.
    QHeaderView* header() const { return horizontalHeader(); }

    void reset() override;

    // Every row's selected flag, from the selection's ranges.
    std::vector<char> selectedRowMask() const;
    // Selects the rows of the mask as runs; the selection must be empty.
    void selectRows(const std::vector<char>& mask);
    // Selects exactly the rows that were not selected.
    void invertSelection();
    // Whether every row is selected, in one range.
    bool selectsWholeList() const;
    // The marked rows as ascending ranges of whole rows, first and last.
    static std::vector<std::pair<int, int>> runsOf(const std::vector<char>& mask);

    // While an intake runs, further drops are refused quietly.
    void setRefusingDrops(bool refusing) { refusingDrops_ = refusing; }
    // The column that takes whatever width the shown columns leave, and nothing more: it never
    // adds scroll range of its own. The user cannot drag it.
    void setFillColumn(int column);

signals:
    void dropped(const QMimeData* data);
    void listClicked();
    // The keys changed the selection (Shift+arrows, Ctrl+A, Space and the like).
    void keyboardSelectionChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    bool acceptAsCopy(QDropEvent* event);
    void announceSelectionChange(const QItemSelection& selected, const QItemSelection& deselected);
    void fitFillColumn();
    // Every row as high as its text and icon need, as in a tree view.
    void fitRowHeight();
    void installRowHeader();
    void replaceRowHeaderIfEmpty();

    bool refusingDrops_ = false;
    bool handlingKey_ = false;
    bool selectionChangedByKey_ = false;
    int fillColumn_ = -1;
    bool fitting_ = false;
};
