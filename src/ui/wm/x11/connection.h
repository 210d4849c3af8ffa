// The application's own xcb connection and a widget's X window, for the
// few things Qt has no API for.
#pragma once

#include <xcb/xcb.h>

class QWidget;

namespace wm::x11 {

// The connection, or null when the application does not run on xcb.
xcb_connection_t *connection();

// The widget's native window, or XCB_WINDOW_NONE when it has none yet.
xcb_window_t nativeWindow(const QWidget *widget);

}  // namespace wm::x11
