#pragma once

#include <QMimeData>
#include <QTreeView>

// The file list's view: a report list with several selected rows at once. It takes every drag
// (the window decides what the dropped data means) and reports a click anywhere in it.
class ListeView : public QTreeView
{
    Q_OBJECT

public:
    explicit ListeView(QWidget* parent = nullptr);

    // While an intake runs, further drops are refused quietly.
    void setRefusingDrops(bool refusing) { refusingDrops_ = refusing; }

signals:
    void dropped(const QMimeData* data);
    void listClicked();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool acceptAsCopy(QDropEvent* event);

    bool refusingDrops_ = false;
};
