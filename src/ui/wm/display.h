// SPDX-License-Identifier: GPL-3.0-or-later
// The one choice of the display backend, made once before the QApplication
// exists: X11, the Wayland layer shell, or the Qt-mask fallback. It sets the
// Qt platform, checks that the display answers, and takes the single
// instance's claim on it, which holds until the process ends.
//
//   X11                the X server on DISPLAY (an X11 desktop, or XWayland on
//                      a Wayland desktop without the layer shell: GNOME, weston)
//   WaylandLayerShell  a Wayland session whose compositor offers the layer shell
//                      (Plasma, sway and the other wlroots desktops): the strip
//                      is a layer surface, Qt's other windows stay on XWayland
//   QtMask             any other Qt platform the user asked for (offscreen)
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace wm {

enum class Display { X11, WaylandLayerShell, QtMask };

struct PlatformChoice {
    QByteArray platform;   // the QT_QPA_PLATFORM to use
    bool needsXDisplay;    // xcb: an X server must answer on DISPLAY
};

// The user's own choice stands, except Wayland: Qt's windows need a place of
// their own and the strip its own stacking, which only X gives a Qt 6.4
// window (XWayland on a Wayland session).
PlatformChoice choosePlatform(const QByteArray &qpaPlatform);

// The Japanese message for an X display that cannot be used, with its name.
// With no display but a Wayland one, it says that XWayland is what is missing.
QByteArray noDisplayMessage(const QByteArray &display, const QByteArray &waylandDisplay);

struct DisplayStart {
    enum class Outcome {
        Ready,          // the display answers; this process holds the instance's claim (or none exists)
        NoDisplay,      // message says why; end with status 1
        HeldElsewhere,  // another instance runs on this display; end quietly
    };
    Outcome outcome = Outcome::Ready;
    QByteArray message;
};

// Decides the backend from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY,
// sets QT_QPA_PLATFORM, checks the display and takes the claim named after
// user. Call once, before the QApplication.
DisplayStart startDisplay(uid_t user);

// Once the QApplication exists: the instance's claim moves onto Qt's own
// connection to the X server, so the process keeps one connection, not two.
void claimOnQtConnection();

// What startDisplay chose; QtMask before it ran.
Display chosenDisplay();

}  // namespace wm
