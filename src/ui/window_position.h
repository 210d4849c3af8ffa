// Where a top-level window really is. A window manager may clamp a move (and
// place a new window) while Qt still reports the place it asked for, so the
// X server is asked; elsewhere Qt's own position is the real one.
#pragma once

#include <QPoint>

class QWidget;

namespace ui {

// The window's top-left corner on the screen, in device-independent pixels.
// On X11 one round trip to the server for a shown window; falls back to pos()
// when the window is not shown or the server does not answer. Never throws.
QPoint realWindowPosition(const QWidget& window);

}  // namespace ui
