// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop meter asks of the window manager and the compositor beyond
// _NET_WM_STATE: to be on every workspace, and to be shown as it is drawn. Every
// function does nothing (or returns false) when the application does not run
// on the xcb platform or the widget has no native window yet.
#pragma once

class QWidget;

namespace wm::x11 {

// On the created, unmapped window: _NET_WM_DESKTOP 0xFFFFFFFF (every
// workspace) and _NET_WM_STATE_STICKY. Returns false when there is no X11 window.
bool markAllDesktopsBeforeMap(const QWidget *widget);

// The same for a mapped window, asked of the window manager by client
// messages to the root window: a manager that took the window on the
// workspace it was mapped on moves it to all of them.
bool requestAllDesktops(const QWidget *widget);

// A colour-keyed window shows the desktop through its cut pixels, and what it
// keeps is fully opaque; a compositor's shadow, drawn under the window's whole
// rectangle, would darken the cut pixels, and its dimming of windows without
// focus would let the desktop through the kept ones. on: the hints compositors
// honour against both are set (see desktop_hints.cpp), on the unmapped window
// for those read at the map; off: they are removed. The opacity is left to Qt
// while the window asked for one of its own. Returns false when there is no X11 window.
bool setCompositorHints(const QWidget *widget, bool on);

}  // namespace wm::x11
