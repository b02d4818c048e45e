/*
 * Paints a waterfall cell in two layers: first the style's ordinary item background, then the
 * request's bar and two milestone lines from the model's WaterfallBarRole value. Every horizontal
 * position goes through one mapping from milliseconds to pixels inside an inset rectangle, so the
 * bar and the lines share a scale.
 */
#include "ui/main_window/waterfall_delegate.h"

#include "core/rows/file_list_model.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

void WaterfallDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // The selection's background first, as for any cell.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without its text, the style draws only the background, selection and focus for this cell.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const auto bar =
        index.data(FileListModel::WaterfallBarRole).value<FileListModel::WaterfallBar>();
    // The largest of the span, the page load and the request's end, and at least 1 so the division
    // never divides by zero. With spanMs 2000 and endMs 500, the bar ends a quarter of the way
    // across.
    const double scale = std::max({bar.spanMs, bar.pageLoadMs, bar.endMs, 1.0});
    if (!bar.present)
        return;
    const QRect room = option.rect.adjusted(2, 3, -3, -3);
    if (room.width() <= 0 || room.height() <= 0)
        return;
    const auto x = [&](double ms) {
        // The clamp pins times beyond the scale to the right edge and times below zero to the left
        // edge.
        return room.left() + int(std::clamp(ms / scale, 0.0, 1.0) * room.width());
    };
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // On a selected row the highlight is the background, so the bar takes the highlighted text
    // colour to stay visible.
    const QColor barColour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight);
    // At least a pixel wide: a request of a few milliseconds still shows where it lies.
    const int left = x(bar.startMs);
    const int right = std::max(left + 1, x(bar.endMs));
    painter->fillRect(QRect(left, room.top(), right - left, room.height()), barColour);
    const QColor lineColour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    painter->setPen(QPen(lineColour, 1, Qt::DotLine));
    for (const double milestone : {bar.firstRenderMs, bar.pageLoadMs}) {
        // x() of the full scale gives room.left() + width, one pixel past room.right(), so the
        // line is pulled back inside.
        const int at = std::min(x(milestone), room.right());
        painter->drawLine(at, option.rect.top(), at, option.rect.bottom());
    }
    painter->restore();
}
