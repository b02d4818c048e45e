// On X11 the window manager frames a window only after it has been mapped, and tells the
// frame's borders through _NET_FRAME_EXTENTS on the client window. Until then Qt counts the
// frame as empty and would place the client area at the corner meant for the frame.

#include "ui/widgets/window_frame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// A window manager that has not framed the window by then is not going to.
constexpr int FrameWaitMs = 3000;
constexpr int PollIntervalMs = 10;

struct FreeDeleter
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

ReplyPointer<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                                xcb_atom_t name, xcb_atom_t type, uint32_t length)
{
    return ReplyPointer<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    const auto reply = property(connection, window, name, XCB_ATOM_WINDOW, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether a running EWMH window manager announces that it tells frame extents. Its check
// window names itself, so a leftover property of a window manager that has gone counts for
// nothing.
bool managerTellsFrameExtents(xcb_connection_t* connection, xcb_window_t root,
                              xcb_atom_t frameExtents)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t manager = windowProperty(connection, root, check);
    if (manager == XCB_WINDOW_NONE || windowProperty(connection, manager, check) != manager)
        return false;
    const auto supported =
        property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == frameExtents)
            return true;
    }
    return false;
}

} // namespace

void awaitWindowFrame(QWidget* window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The interface is there on every platform of an X11-capable Qt; only xcb has a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->isVisible())
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t frameExtents = atom(connection, "_NET_FRAME_EXTENTS");
    if (!screen || frameExtents == XCB_ATOM_NONE ||
        !managerTellsFrameExtents(connection, screen->root, frameExtents))
        return;

    const auto clientWindow = static_cast<xcb_window_t>(window->winId());
    // Done once the window manager has told the borders and Qt has heard of them; the two
    // arrive through different queues.
    const auto framed = [&] {
        const auto extents = property(connection, clientWindow, frameExtents, XCB_ATOM_CARDINAL, 4);
        if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) < 16)
            return false;
        const auto* borders = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
        // Left, right, top, bottom.
        const QMargins told{static_cast<int>(borders[0]), static_cast<int>(borders[2]),
                            static_cast<int>(borders[1]), static_cast<int>(borders[3])};
        const QWindow* handle = window->windowHandle();
        if (!handle)
            return false;
        // Qt keeps the borders in its own scaled pixels, each rounded on its own. Scaling them
        // back cannot give the told ones at every factor (a 1-pixel border is 1 at 1.5 and 2
        // again), so the told borders are scaled the way Qt scales them and compared there.
        const qreal ratio = handle->devicePixelRatio();
        const auto scaled = [ratio](int pixels) { return qRound(pixels * (1.0 / ratio)); };
        const QMargins expected(scaled(told.left()), scaled(told.top()), scaled(told.right()),
                                scaled(told.bottom()));
        // The widget keeps a copy of the frame of its own, which it takes from the platform
        // window only with the next move event; it places by that copy.
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins widgetFrame(inner.left() - outer.left(), inner.top() - outer.top(),
                                   outer.right() - inner.right(), outer.bottom() - inner.bottom());
        return handle->frameMargins() == expected && widgetFrame == expected;
    };
    // One wait per window: placing a window and sizing it both need the frame, and a window
    // manager that did not frame it in time the first time is not waited for again.
    const char* const waitedProperty = "ladeuhrFrameAwaited";
    if (window->property(waitedProperty).toBool() || framed())
        return;
    window->setProperty(waitedProperty, true);
    // Only the window system's own events are let through meanwhile: no click or key of the
    // user's can reach a window that is still being set up.
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (framed() || elapsed.elapsed() >= FrameWaitMs)
            loop.quit();
    });
    poll.start(PollIntervalMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
