#include "core/format/twips.h"

#include "core/format/rounding.h"

double twipsPerPixelAt(double dotsPerInch)
{
    // A screen that reports no resolution (offscreen, some VNC servers) is taken as 96 dpi.
    return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96.0);
}

qint64 pixelsToTwips(int pixels, double twipsPerPixel)
{
    return static_cast<qint64>(roundHalfEven(pixels * twipsPerPixel));
}

int twipsToPixels(double twips, double twipsPerPixel)
{
    return static_cast<int>(roundHalfEven(twips / twipsPerPixel));
}

QRect twipsToPixels(int left, int top, int width, int height, double twipsPerPixel)
{
    const int x = twipsToPixels(left, twipsPerPixel);
    const int y = twipsToPixels(top, twipsPerPixel);
    // Edges are converted rather than sizes, so that neighbours that touch in twips still touch.
    return QRect(x, y, twipsToPixels(left + width, twipsPerPixel) - x,
                 twipsToPixels(top + height, twipsPerPixel) - y);
}
