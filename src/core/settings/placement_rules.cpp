#include "core/settings/placement_rules.h"

#include "core/format/rounding.h"

#include <algorithm>

bool storedPositionFits(qint64 top, qint64 left, qint64 screenHeight, qint64 screenWidth)
{
    return screenHeight > top && screenWidth > left && top > 0 && left > 0;
}

QPoint centeredTopLeft(double screenWidth, double screenHeight, double windowWidth,
                       double windowHeight)
{
    // C++ integer division truncates toward zero, as the placement rule wants (-15 / 2 == -7).
    const auto freeWidth = static_cast<qint64>(roundHalfEven(screenWidth - windowWidth));
    const auto freeHeight = static_cast<qint64>(roundHalfEven(screenHeight - windowHeight));
    return QPoint(static_cast<int>(freeWidth / 2), static_cast<int>(freeHeight / 2));
}

std::optional<QPoint> cornerInView(QPoint corner, QSize outer, const QRect& available)
{
    if (outer.width() > available.width() || outer.height() > available.height())
        return std::nullopt;
    // Pulled back from the right and bottom edges first, so that the left and top edges win.
    const int left =
        std::max(std::min(corner.x(), available.right() + 1 - outer.width()), available.left());
    const int top =
        std::max(std::min(corner.y(), available.bottom() + 1 - outer.height()), available.top());
    return QPoint(left, top);
}

QSize restoredOuterSize(int storedWidth, int storedHeight, QSize layout, QSize available)
{
    if (storedWidth <= 0 || storedHeight <= 0)
        return layout;
    // A layout larger than the screen keeps its size: the window cannot be smaller than that.
    const auto axis = [](int stored, int minimum, int room) {
        return std::max(std::min(stored, room), minimum);
    };
    return QSize(axis(storedWidth, layout.width(), available.width()),
                 axis(storedHeight, layout.height(), available.height()));
}
