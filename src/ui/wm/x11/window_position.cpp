// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_position.h"

#include "connection.h"

#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace wm::x11 {

// Asks the X server to translate the window's own origin into root-window coordinates, then
// divides by the device pixel ratio. Each early exit falls back to Qt's own position.
QPoint windowPosition(const QWidget &window)
{
    // winId() below would create a native window for a widget that has none, so the handle is
    // tested first.
    if (!window.isVisible() || !window.windowHandle())
        return window.pos();
    xcb_connection_t *c = connection();
    if (!c)
        return window.pos();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return window.pos();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screens.data->root, 0, 0), nullptr);
    if (!reply)
        return window.pos();
    // The server counts in device pixels; Qt's positions are device-independent.
    const qreal ratio = window.devicePixelRatioF();
    const QPoint place(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
    // The caller owns the reply, so both coordinates are read before it is freed.
    std::free(reply);
    return place;
}

}  // namespace wm::x11
