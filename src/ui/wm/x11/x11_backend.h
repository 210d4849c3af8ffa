// SPDX-License-Identifier: GPL-3.0-or-later
// The backend for the xcb platform (XWayland included): the colour key as an
// X shape over a picture the server keeps, _NET_WM_STATE through xcb, and
// the window's place read back from the server (x11_window.h).
#pragma once

#include "backend.h"

namespace wm::x11 {

// The backend, or null when the application does not run on the xcb
// platform (other platforms, offscreen among them, may answer the X11
// native interface too, with windows the server does not know).
const Backend *backend();

}  // namespace wm::x11
