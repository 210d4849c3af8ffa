// SPDX-License-Identifier: GPL-3.0-or-later
// The window-manager calls the meter window makes.
//
// They keep the names and arguments the meter's load step is written in; what
// they do is the display's: the colour key cuts every pixel of exactly that
// colour out of the window's shape (for drawing and input alike), and
// HWND_TOPMOST raises the window and keeps it above ordinary windows. One
// backend does it for the whole process, chosen at the first call from the
// display platform: x11/ on xcb (the X shape, _NET_WM_STATE_ABOVE), qtmask/
// elsewhere (QWidget::setMask). Results follow the call they stand for;
// callers do not examine them.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QtGlobal>

#include <cstdint>

class QPoint;
class QWidget;
class QRegion;

namespace wm {

using HWND = QWidget*;

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr std::int32_t WS_EX_LAYERED = 0x80000;
inline constexpr std::uint32_t LWA_COLORKEY = 0x1;
inline constexpr std::uint32_t LWA_ALPHA = 0x2;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<quintptr>(-1));
inline constexpr std::uint32_t SWP_NOSIZE = 0x1;
inline constexpr std::uint32_t SWP_NOMOVE = 0x2;

// Replaces the extended style; WS_EX_LAYERED turns colour keying on. Returns the
// previous style. The window stays off the taskbar whatever the style.
std::int32_t SetWindowLongW(HWND hwnd, int index, std::int32_t newLong);

// With LWA_COLORKEY, pixels of colour crKey (&H00BBGGRR&) leave the window's
// shape; alpha only counts with LWA_ALPHA. Returns false when the window is not layered.
bool SetLayeredWindowAttributes(HWND hwnd, std::uint32_t crKey, std::uint8_t alpha, std::uint32_t flags);

// With HWND_TOPMOST: raise and keep above. SWP_NOMOVE / SWP_NOSIZE keep place and size.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);

// Brings the X shape in step with the window's content (put together from
// what its widgets say they show, or a row scan of the window's rendered
// image). Call it after the content changed and before the repaint; it does
// nothing when the window is not colour-keyed. On X11 the
// layer also shows the new picture: the server keeps a colour-keyed window's
// picture (x11/canvas.h), so Qt's own repaint is switched off for it.
void updateColorKeyShape(HWND hwnd);
// The same when only the pixels in changed (window coordinates) may differ
// from the last call: only those are rendered and scanned.
void updateColorKeyShape(HWND hwnd, const QRegion& changed);

// True when the layer draws the window itself (X11: the server keeps the
// picture and Qt paints nothing); every change must then reach one of the
// calls above, which render, shape and show it.
bool drawsPicture(HWND hwnd);

// Marks the created, unmapped window as no taskbar and no pager entry
// (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER), and as on every workspace, since
// nothing would lead back to it from another one (_NET_WM_DESKTOP 0xFFFFFFFF,
// _NET_WM_STATE_STICKY). Does nothing off X11.
void setSkipTaskbar(HWND hwnd);

// Asks for the top-level window's top-left corner at place (device-independent
// pixels of the desktop), as a place the user chose: Qt's move, told to the
// created window itself when it is not shown yet (Qt passes a move on to a
// created window only when the place changes, so 0, 0 where it was created
// would still leave the choice to the window manager), and the backend's own
// placing where it places the window itself (a layer surface).
void moveWindow(HWND hwnd, const QPoint &place);

// Where the top-level window really is: its top-left corner on the screen, in
// device-independent pixels. A window manager may clamp a move (and place a
// new window) while Qt still reports the place it asked for, so on X11 a shown
// window's place is one round trip to the server; pos() when the window is
// not shown, the server does not answer, or off X11. A layer surface's place
// is the one the program gave it. Never throws.
QPoint windowPosition(const QWidget &window);

// The desktop's screens as the display has them, in device-independent
// pixels of the desktop, when the backend knows them better than Qt does (a
// layer-shell compositor's outputs, which XWayland's screens and so Qt's may
// not follow when they change); empty when Qt's screens are the truth.
QList<QRect> displayScreens();

// Says when displayScreens() changed; Qt's own screen signals say the rest.
class ScreenNotifier : public QObject {
    Q_OBJECT
public:
    static ScreenNotifier &instance();

signals:
    void changed();
};

}  // namespace wm
