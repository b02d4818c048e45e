/*
 * Converts between pixels and twips at the primary screen's logical resolution, passing its
 * twips-per-pixel scale to the general conversions; each call reads the screen afresh.
 */
#include "ui/desktop/screen_twips.h"

#include "core/format/twips.h"

#include <QGuiApplication>
#include <QScreen>

double twipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dpi is assumed.
    return twipsPerPixelAt(screen ? screen->logicalDotsPerInch() : 96.0);
}

qint64 pixelsToTwips(int pixels)
{
    return pixelsToTwips(pixels, twipsPerPixel());
}

int twipsToPixels(double twips)
{
    return twipsToPixels(twips, twipsPerPixel());
}

QRect twipsToPixels(int left, int top, int width, int height)
{
    return twipsToPixels(left, top, width, height, twipsPerPixel());
}

QSize screenSizeInTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen an 800 by 600 screen is assumed, as in availableScreenArea().
    const QSize pixels = screen ? screen->geometry().size() : QSize(800, 600);
    // Read once so width and height share one scale.
    const double scale = twipsPerPixel();
    return QSize(static_cast<int>(pixelsToTwips(pixels.width(), scale)),
                 static_cast<int>(pixelsToTwips(pixels.height(), scale)));
}

QRect availableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}
