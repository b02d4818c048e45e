#pragma once

#include <QRect>
#include <QtGlobal>

// Layout and stored positions are in twips (1/1440 inch); 15 twips per pixel at 96 dpi. The
// scale comes from a screen, which only the window has; these are the conversions at a given
// scale, halves rounded to even.
double twipsPerPixelAt(double dotsPerInch);
qint64 pixelsToTwips(int pixels, double twipsPerPixel);
int twipsToPixels(double twips, double twipsPerPixel);
QRect twipsToPixels(int left, int top, int width, int height, double twipsPerPixel);
