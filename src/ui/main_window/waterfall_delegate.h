#pragma once

#include <QStyledItemDelegate>

// Draws the waterfall column: each row's request as a bar from its start to its end, on the
// scale of its page's load, with the page's two milestones as thin lines across the cell. It
// paints from the model's raw values; the cell holds no text.
class WaterfallDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
