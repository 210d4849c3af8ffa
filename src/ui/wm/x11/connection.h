// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own xcb connection and a widget's X window, for the
// few things Qt has no API for.
#pragma once

#include <xcb/xcb.h>

class QByteArray;
class QWidget;

namespace wm::x11 {

// The connection, or null when the application does not run on xcb.
xcb_connection_t *connection();

// The widget's native window, or XCB_WINDOW_NONE when it has none yet.
xcb_window_t nativeWindow(const QWidget *widget);

// The atom of name, interned once per process; XCB_ATOM_NONE when the server
// does not answer.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name);

// The root window of window's screen; XCB_WINDOW_NONE when the server does not answer.
xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window);

}  // namespace wm::x11
