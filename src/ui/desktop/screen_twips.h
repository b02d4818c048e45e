#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

// Twips at the primary screen's resolution: the window's layout and its stored position.
double twipsPerPixel();
qint64 pixelsToTwips(int pixels);
int twipsToPixels(double twips);
QRect twipsToPixels(int left, int top, int width, int height);
// The primary screen's full size, in twips.
QSize screenSizeInTwips();
// The part of the primary screen that windows may take (without panels and docks), in pixels.
QRect availableScreenArea();
