#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <optional>

// Window placement rules on the primary screen. The stored corner is tested in twips; the rules
// that keep a window in view work in any one unit.

// Whether a stored top-left corner is used as it is: strictly inside the screen on both axes.
bool storedPositionFits(qint64 top, qint64 left, qint64 screenHeight, qint64 screenWidth);

// The top-left corner that centres a window; may be negative for a window larger than the screen.
// Integer division truncates toward zero (-15 / 2 gives -7).
QPoint centeredTopLeft(double screenWidth, double screenHeight, double windowWidth,
                       double windowHeight);

// The corner at which a window of `outer` size is shown whole inside `available`, moved from
// `corner` no further than that needs; nothing when the window is larger than the area on either
// axis, which is then centred.
std::optional<QPoint> cornerInView(QPoint corner, QSize outer, const QRect& available);

// The outer size a window opens at: the stored one as far as `available` allows and never below
// `layout`, the size it was designed at and its minimum; `layout` itself when a stored value is
// absent, garbled or not a positive size.
QSize restoredOuterSize(int storedWidth, int storedHeight, QSize layout, QSize available);
