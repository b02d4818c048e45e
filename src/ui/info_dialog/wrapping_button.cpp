/*
 * Draws a push button whose caption wraps, painting the frame through the style with the text
 * blanked and then the caption itself inside the style's contents rectangle; captionFits measures
 * the caption with the same rectangle and flags, so a font it accepts is one that paints without
 * clipping.
 */
#include "ui/info_dialog/wrapping_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

WrappingButton::WrappingButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{}

bool WrappingButton::captionFits(const QFont& candidate) const
{
    const QRect area = captionArea();
    const QRect needed = QFontMetrics(candidate).boundingRect(area, captionFlags(), text());
    return needed.width() <= area.width() && needed.height() <= area.height();
}

void WrappingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Cleared so the style draws no single-line caption under the wrapped one.
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    style()->drawItemText(&painter, captionArea(), captionFlags(), option.palette, isEnabled(),
                          text(), QPalette::ButtonText);
}

QRect WrappingButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

int WrappingButton::captionFlags() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this);
    return Qt::AlignCenter | Qt::TextWordWrap |
           (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}
