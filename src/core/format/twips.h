#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

// Layout and stored positions are in twips (1/1440 inch); 15 twips per pixel at 96 dpi.
double twipsPerPixel();
qint64 pixelsToTwips(int pixels);
int twipsToPixels(double twips);
QRect twipsToPixels(int left, int top, int width, int height);
// The primary screen's full size, in twips.
QSize screenSizeInTwips();
// The part of the primary screen that windows may take (without panels and docks), in pixels.
QRect availableScreenArea();
