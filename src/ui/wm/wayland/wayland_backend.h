// SPDX-License-Identifier: GPL-3.0-or-later
// The backend for a Wayland session whose compositor offers the layer shell:
// the colour-keyed strip is a layer surface of the program's own connection
// (layer_window.h), while Qt, its menu and its dialogs run on XWayland.
#pragma once

#include "backend.h"

#include <QByteArray>

namespace wm::wayland {

// Before the QApplication exists: connects to the compositor named
// waylandDisplay and keeps the connection when it offers the layer shell.
// True when it does (and the backend serves from now on).
bool start(const QByteArray &waylandDisplay);

// The backend, or null when start kept no connection. Its first call needs
// the QCoreApplication: the compositor's events are read in its loop from
// then on, and the compositor going away ends the program.
const Backend *backend();

}  // namespace wm::wayland
