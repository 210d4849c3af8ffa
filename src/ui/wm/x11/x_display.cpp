// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_display.h"

#include <xcb/xcb.h>

namespace wm::x11 {

// Opens a short-lived connection to judge the display.
bool xDisplayUsable(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    // xcb_connect does not return null on failure, so the error check comes first: a failed
    // connection has no setup to read.
    const bool usable = xcb_connection_has_error(connection) == 0 && screen >= 0 &&
                        screen < xcb_setup_roots_length(xcb_get_setup(connection));
    xcb_disconnect(connection);
    return usable;
}

}  // namespace wm::x11
