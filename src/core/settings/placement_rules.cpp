#include "core/settings/placement_rules.h"

#include "core/format/rounding.h"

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
