// SPDX-License-Identifier: GPL-3.0-or-later
// What main does before and right after the QApplication exists: the display
// platform, and the fonts that stand in for the Windows family names.
#pragma once

#include <QByteArray>

namespace ui {

struct PlatformChoice {
    QByteArray platform;   // the QT_QPA_PLATFORM to use
    bool needsXDisplay;    // xcb: an X server must answer on DISPLAY
};

// The user's own choice stands, except Wayland: the meter must place and stack
// its own window, which only X (XWayland on a Wayland session) allows.
PlatformChoice choosePlatform(const QByteArray& qpaPlatform);

// The Japanese message for an X display that cannot be used, with its name.
// With no display but a Wayland one, it says that XWayland is what is missing.
QByteArray noDisplayMessage(const QByteArray& display, const QByteArray& waylandDisplay);

// Maps the Windows font names the windows use to IPA fonts, then Noto CJK.
void installFontSubstitutes();

}  // namespace ui
