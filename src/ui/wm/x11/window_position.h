// SPDX-License-Identifier: GPL-3.0-or-later
// Where a top-level window really is on X11. A window manager may clamp a
// move (openbox keeps about 7 px on screen) while Qt still reports the place
// it asked for, so the X server is asked.
#pragma once

#include <QPoint>

class QWidget;

namespace wm::x11 {

// The window's top-left corner on the screen, in device-independent pixels:
// one round trip to the server for a shown window; pos() when the window is
// not shown, has no native window, or the server does not answer. Never throws.
QPoint windowPosition(const QWidget &window);

}  // namespace wm::x11
