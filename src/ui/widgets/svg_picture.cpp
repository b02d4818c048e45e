/*
 * Renders an SVG resource into a transparent pixmap at the device pixel ratio, keeping the
 * picture's proportions and centring it in the requested logical size; svgIcon collects such
 * pixmaps at several square sizes.
 */
#include "ui/widgets/svg_picture.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap svgPicture(const QString& resource, const QSize& logicalSize, qreal devicePixelRatio)
{
    // The pixel size is the logical size times the ratio, so at 2.0 a 32×32 picture has 64×64
    // pixels.
    QPixmap pixmap(logicalSize * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    // A resource that cannot be read gives a fully transparent pixmap.
    if (!renderer.isValid())
        return pixmap;
    // For example, a 200×100 picture in 32×32 is drawn 32×16 with its corner at (0, 8).
    const QSizeF drawn = renderer.defaultSize().toSizeF().scaled(logicalSize, Qt::KeepAspectRatio);
    const QPointF corner((logicalSize.width() - drawn.width()) / 2,
                         (logicalSize.height() - drawn.height()) / 2);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(corner, drawn));
    return pixmap;
}

QIcon svgIcon(const QString& resource, qreal devicePixelRatio)
{
    QIcon icon;
    // Five pixmaps, one for each listed side length.
    for (const int side : {16, 24, 32, 48, 64})
        icon.addPixmap(svgPicture(resource, QSize(side, side), devicePixelRatio));
    return icon;
}
