/*
 * Finds a window's place by having the X server translate the window's own origin into root window
 * coordinates, then scales the answer to Qt's units. Each check that fails on the way returns Qt's
 * pos() instead.
 */
#include "window_position.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace ui {

QPoint realWindowPosition(const QWidget& window)
{
    // Other platforms (offscreen among them) may answer the X11 interface too.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isVisible() || !window.windowHandle())
        return window.pos();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return window.pos();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return window.pos();
    // winId would create a native window where none exists; the windowHandle test above has ruled
    // that out.
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, screens.data->root, 0, 0), nullptr);
    if (!reply)
        return window.pos();
    // The server counts in device pixels; Qt's positions are device-independent.
    const qreal ratio = window.devicePixelRatioF();
    const QPoint place(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
    // xcb hands over the reply as malloc'd memory that the caller frees, so its fields are read
    // first.
    std::free(reply);
    return place;
}

}  // namespace ui
