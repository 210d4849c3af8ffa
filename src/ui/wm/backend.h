// SPDX-License-Identifier: GPL-3.0-or-later
// The seam under window_manager.h: what a display backend does for the
// window-manager calls. window_manager.cpp keeps what the calls mean (the
// extended style, the colour key, Qt's own flags and moves); a backend makes
// the effects on its display and keeps its own state for each window.
// One backend serves the whole process (backend()): x11/, wayland/ (the strip
// as a layer surface) or qtmask/, chosen in display.cpp.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <memory>
#include <optional>

class QRegion;
class QWidget;

namespace wm {

// A backend's state for one window. Made at the window's first window-manager
// call and destroyed with the window; no call fails, none reports a result.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // The key is new (the first keying, or another colour): the next reshape
    // takes the whole window again.
    virtual void keyChanged() = 0;
    // Brings the window's shape in step with its rendered content, every
    // pixel of exactly key cut: all of the window, or only where changed (in
    // window coordinates) may differ from the last reshape.
    virtual void reshape(QRgb key) = 0;
    virtual void reshape(QRgb key, const QRegion &changed) = 0;
    // The colour key is off: the whole window shows again. wasKeyed: a
    // reshape may have set a shape since the key was last dropped.
    virtual void dropColorKey(bool wasKeyed) = 0;
    // The created window is to stay above ordinary windows (Qt's flag is set).
    virtual void keepAbove() = 0;
    // No taskbar and no pager entry for the window.
    virtual void skipTaskbar() = 0;
    // The window's show event: its native window exists and is not mapped
    // yet. Runs before the colour-keyed window's first reshape of the mapping.
    virtual void aboutToShow() = 0;
    // True when the backend draws the window itself and Qt paints nothing.
    virtual bool drawsPicture() const = 0;
    // The window was asked to stand at place (device-independent pixels of
    // the desktop); Qt's move has been made. A backend that places the window
    // itself (a layer surface) takes it from here.
    virtual void moved(const QPoint &place) { (void)place; }
    // Where the window stands when the backend places it itself; nullopt
    // when the display says (Backend::windowPosition).
    virtual std::optional<QPoint> place() const { return std::nullopt; }
};

class Backend {
public:
    // The backend's state for window, which outlives it.
    virtual std::unique_ptr<NativeWindow> attach(QWidget *window) const = 0;
    // See wm::windowPosition.
    virtual QPoint windowPosition(const QWidget &window) const = 0;
    // See wm::displayScreens; empty: Qt's screens say.
    virtual QList<QRect> screens() const { return {}; }

protected:
    ~Backend() = default;
};

// The process's backend: the one display.h chose before Qt started, else
// the X11 backend on the xcb platform and qtmask/ elsewhere. Its first call
// needs the QGuiApplication. Never fails: qtmask/ serves every platform.
const Backend &backend();

}  // namespace wm
