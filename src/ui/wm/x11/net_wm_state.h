// SPDX-License-Identifier: GPL-3.0-or-later
// _NET_WM_STATE on X11 through the application's own xcb connection.
// Every function does nothing (or returns false) when the application does
// not run on the xcb platform or the widget has no native window yet.
#pragma once

#include <QByteArrayList>

class QWidget;

namespace wm::x11 {

// True when the application runs on the xcb platform.
bool available();

// Adds the named states (e.g. "_NET_WM_STATE_SKIP_TASKBAR") to the _NET_WM_STATE
// property of the widget's unmapped native window; Qt keeps them when it maps
// the window. Returns false when there is no X11 window.
bool addStatesBeforeMap(const QWidget *widget, const QByteArrayList &states);

// Asks the window manager, by a client message to the root window, to add up
// to two states to the mapped window. Returns false when there is no X11 window.
bool requestStates(const QWidget *widget, const QByteArray &first, const QByteArray &second = {});

}  // namespace wm::x11
