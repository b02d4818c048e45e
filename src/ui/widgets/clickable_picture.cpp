#include "ui/widgets/clickable_picture.h"

#include <QMouseEvent>

ClickablePicture::ClickablePicture(QWidget* parent)
    : QLabel(parent)
{}

void ClickablePicture::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come back here and not to the window below.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event)
{
    // Like a button: a press that is dragged off the picture and released elsewhere is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
