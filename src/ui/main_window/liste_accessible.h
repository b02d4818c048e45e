#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QList>

class ListeView;

// What a screen reader gets of the file list: a table of the columns a user sees. Qt's own table
// for an item view counts every column of the model, the hidden sort keys included, and reads
// their hexadecimal texts out as if they were content.
//
// The cells are numbered as the view numbers them in its focus and selection notices: a header
// row first, then one number per column of the model in each row. The numbers of the
// hidden columns give no cell; the table interface counts only the shown columns.
class ListeAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ListeAccessible(ListeView* view);
    ~ListeAccessible() override;
    ListeAccessible(const ListeAccessible&) = delete;
    ListeAccessible& operator=(const ListeAccessible&) = delete;

    // Lets every file list describe itself this way; once per program.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* cellAt(int row, int column) const override;
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The model's columns that the list shows, left to right.
    QList<int> shownColumns() const;

private:
    ListeView* view() const;
    int modelColumns() const;
    // Row -1 is the header row.
    int childIndex(int row, int column) const;
    void forgetCells();
    bool changeRowSelection(int row, QItemSelectionModel::SelectionFlag change);

    // Made when a screen reader first asks for them, dropped whenever the rows change.
    mutable QHash<int, QAccessible::Id> cells_;
};
