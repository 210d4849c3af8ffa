// SPDX-License-Identifier: GPL-3.0-or-later
// The fallback backend for every platform but xcb (offscreen among them): the
// colour key is the widget's mask (masked_window.h), keep-above is Qt's flag
// alone, there is no taskbar state to write, and Qt's position is the real one.
#pragma once

#include "backend.h"

namespace wm::qtmask {

// The backend; serves any platform. Never fails.
const Backend &backend();

}  // namespace wm::qtmask
