#include "ui/widgets/form_placement.h"

#include "core/settings/placement_rules.h"
#include "core/settings/settings_store.h"
#include "ui/desktop/screen_twips.h"
#include "ui/widgets/window_frame.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// When a centred window is looked at again, in milliseconds after it was placed.
constexpr int RecentreCheckMs[] = {50, 150, 400, 1000};

// A stored length in pixels; 0 for what cannot be a length. Lengths beyond any screen are cut
// before the conversion, so that a hand-edited 1e14 stays a number.
int storedPixels(const char* key)
{
    const qint64 twips = readStoredCoordinate(key);
    if (twips <= 0)
        return 0;
    return twipsToPixels(static_cast<double>(std::min<qint64>(twips, 1'000'000'000)));
}

// The frame's borders around the client area, which only the window manager knows.
QSize frameExtra(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

void centreFramed(QWidget* window)
{
    const QSize screen = screenSizeInTwips();
    const QSize frame = window->frameGeometry().size();
    const QPoint corner = centeredTopLeft(screen.width(), screen.height(),
                                          static_cast<double>(pixelsToTwips(frame.width())),
                                          static_cast<double>(pixelsToTwips(frame.height())));
    // Left before top: a window manager that clamps each move sees the horizontal one first.
    window->move(twipsToPixels(corner.x()), window->y());
    window->move(window->x(), twipsToPixels(corner.y()));
}

} // namespace

void SaveFormPos(QWidget* window)
{
    // Stored whatever the window's state; a minimised or maximised window's corner may read
    // as negative and is centred at the next start.
    const QPoint corner = window->pos();
    SetEinstellung(QLatin1String(TopKey), pixelsToTwips(corner.y()));
    SetEinstellung(QLatin1String(LeftKey), pixelsToTwips(corner.x()));
}

void RestoreFormPos(QWidget* window)
{
    const qint64 top = readStoredCoordinate(TopKey);
    const qint64 left = readStoredCoordinate(LeftKey);
    const QSize screen = screenSizeInTwips();
    // The stored corner is the frame's; it can be set only once the frame is known.
    awaitWindowFrame(window);
    if (storedPositionFits(top, left, screen.height(), screen.width())) {
        // A corner kept from a larger screen would leave most of the window outside this one.
        const std::optional<QPoint> corner =
            cornerInView(QPoint(twipsToPixels(static_cast<double>(left)),
                                twipsToPixels(static_cast<double>(top))),
                         window->frameGeometry().size(), availableScreenArea());
        if (corner) {
            // Top first, then left, each on its own.
            window->move(window->x(), corner->y());
            window->move(corner->x(), window->y());
            return;
        }
    }
    centreFramed(window);
}

void CenterForm(QWidget* window)
{
    // Centred by the outer size, which includes a frame only once the window manager has drawn it.
    awaitWindowFrame(window);
    centreFramed(window);
    // A busy window manager can frame the window, or its layout settle, a moment after it is
    // placed; it would then stay centred by a size it no longer has, or its frame would grow
    // above the corner meant for it. For a second it is centred again whenever its outer size
    // changes: a frame arriving changes that size, a user moving the window does not.
    const QPointer<QWidget> placed(window);
    auto size = std::make_shared<QSize>(window->frameGeometry().size());
    for (const int ms : RecentreCheckMs) {
        QTimer::singleShot(ms, window, [placed, size] {
            if (!placed || !placed->isVisible() || placed->frameGeometry().size() == *size)
                return;
            centreFramed(placed);
            *size = placed->frameGeometry().size();
        });
    }
}

void SaveFormSize(QWidget* window)
{
    const QSize outer = window->frameGeometry().size();
    SetEinstellung(QLatin1String(WidthKey), pixelsToTwips(outer.width()));
    SetEinstellung(QLatin1String(HeightKey), pixelsToTwips(outer.height()));
}

void RestoreFormSize(QWidget* window)
{
    const int width = storedPixels(WidthKey);
    const int height = storedPixels(HeightKey);
    awaitWindowFrame(window);
    const QSize frame = frameExtra(window);
    const QSize outer = restoredOuterSize(width, height, window->minimumSize() + frame,
                                          availableScreenArea().size());
    window->resize(outer - frame);
}
