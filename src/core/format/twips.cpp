#include "core/format/twips.h"

#include "core/format/rounding.h"

#include <QGuiApplication>
#include <QScreen>

double twipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

qint64 pixelsToTwips(int pixels)
{
    return static_cast<qint64>(roundHalfEven(pixels * twipsPerPixel()));
}

int twipsToPixels(double twips)
{
    return static_cast<int>(roundHalfEven(twips / twipsPerPixel()));
}

QRect twipsToPixels(int left, int top, int width, int height)
{
    const int x = twipsToPixels(left);
    const int y = twipsToPixels(top);
    // Edges are converted rather than sizes, so that neighbours that touch in twips still touch.
    return QRect(x, y, twipsToPixels(left + width) - x, twipsToPixels(top + height) - y);
}

QSize screenSizeInTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(800, 600);
    return QSize(static_cast<int>(pixelsToTwips(pixels.width())),
                 static_cast<int>(pixelsToTwips(pixels.height())));
}

QRect availableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}
