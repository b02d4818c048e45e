#pragma once

#include <QPoint>
#include <QtGlobal>

// Window placement rules, all in twips on the primary screen.

// Whether a stored top-left corner is used as it is: strictly inside the screen on both axes.
bool storedPositionFits(qint64 top, qint64 left, qint64 screenHeight, qint64 screenWidth);

// The top-left corner that centres a window; may be negative for a window larger than the screen.
// Integer division truncates toward zero (-15 / 2 gives -7).
QPoint centeredTopLeft(double screenWidth, double screenHeight, double windowWidth,
                       double windowHeight);
