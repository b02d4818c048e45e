#include "ui/widgets/form_placement.h"

#include "core/format/twips.h"
#include "core/settings/placement_rules.h"
#include "core/settings/settings_store.h"
#include "ui/widgets/window_frame.h"

#include <QWidget>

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
        // Top first, then left, each on its own.
        window->move(window->x(), twipsToPixels(static_cast<double>(top)));
        window->move(twipsToPixels(static_cast<double>(left)), window->y());
    } else {
        CenterForm(window);
    }
}

void CenterForm(QWidget* window)
{
    const QSize screen = screenSizeInTwips();
    // Centred by the outer size, which includes a frame only once the window manager has drawn it.
    awaitWindowFrame(window);
    const QSize frame = window->frameGeometry().size();
    const QPoint corner = centeredTopLeft(screen.width(), screen.height(),
                                          static_cast<double>(pixelsToTwips(frame.width())),
                                          static_cast<double>(pixelsToTwips(frame.height())));
    // Left before top: a window manager that clamps each move sees the horizontal one first.
    window->move(twipsToPixels(corner.x()), window->y());
    window->move(window->x(), twipsToPixels(corner.y()));
}
