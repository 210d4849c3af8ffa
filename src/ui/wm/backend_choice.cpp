// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that picks the window-manager backend.
#include "backend.h"

#include "qtmask/qtmask_backend.h"
#include "x11/x11_backend.h"

namespace wm {

const Backend &backend()
{
    // The display platform does not change while the process runs.
    static const Backend &chosen = x11::backend() ? *x11::backend() : qtmask::backend();
    return chosen;
}

}  // namespace wm
