/*
 * Draws its own text, cut in the middle to the width it is given, while text() keeps the full
 * string.
 */
#include "ui/widgets/eliding_label.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The width is given by the room left over, never by the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidingLabel::shownText() const
{
    // Elides to the contents width, which leaves out the frame and margins.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidingLabel::minimumSizeHint() const
{
    // A width of 1 lets a layout shrink the label to almost nothing; the height stays what the
    // font needs.
    return QSize(1, QLabel::minimumSizeHint().height());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    // TextSingleLine keeps a line break in the text from adding a second line.
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}
