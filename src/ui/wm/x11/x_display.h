// SPDX-License-Identifier: GPL-3.0-or-later
// Whether Qt's xcb platform can start on a display, asked before Qt is, since
// Qt aborts with its own message where it cannot.
#pragma once

#include <QByteArray>

namespace wm::x11 {

// True when an X server answers on display and has the screen the display
// string names (":0.7" on a server with one screen has none). Empty display:
// false. Never throws; the connection is closed again.
bool xDisplayUsable(const QByteArray& display);

}  // namespace wm::x11
