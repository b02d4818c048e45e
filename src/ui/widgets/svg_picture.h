#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Our pictures are SVG; drawn at the screen's pixel density they stay sharp on any display. The
// picture keeps its proportions, centred in the size it is given.
QPixmap svgPicture(const QString& resource, const QSize& logicalSize, qreal devicePixelRatio);

// The picture at the usual icon sizes.
QIcon svgIcon(const QString& resource, qreal devicePixelRatio);
