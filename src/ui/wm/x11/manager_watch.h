// SPDX-License-Identifier: GPL-3.0-or-later
// Hears a new window manager take a window's screen, so that the window can
// ask again for what it asked at its first show: a manager that replaces
// another (`--replace`) takes the mapped windows in as they stand, and some
// then put them on one workspace only (kwin_x11, xfwm4 after openbox).
//
// A manager owns the selection WM_Sn of screen n (ICCCM 2.8): XFixes reports
// each new owner on Qt's own connection. The new manager takes the window
// in only after the old one has let go, and every ICCCM manager writes
// WM_STATE on a window it takes in, so the window is asked again at the owner
// change and at the next few WM_STATE writes after it. A bounded number: a
// manager may answer an ask by writing WM_STATE again (openbox does).
#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <functional>

class QWidget;

namespace wm::x11 {

class ManagerWatch final : public QAbstractNativeEventFilter {
public:
    // newManager runs on the GUI thread at each ask; window outlives the watch.
    ManagerWatch(const QWidget *window, std::function<void()> newManager);
    ~ManagerWatch() override;
    ManagerWatch(const ManagerWatch &) = delete;
    ManagerWatch &operator=(const ManagerWatch &) = delete;

    // Starts hearing the selection of the window's screen; call once the
    // native window exists (again after Qt re-created it). Does nothing off
    // xcb, without XFixes, or when the server does not answer.
    void watch();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void heardOwner(xcb_window_t owner);

    const QWidget *window_;
    std::function<void()> newManager_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;  // WM_Sn of the window's screen
    xcb_window_t owner_ = XCB_WINDOW_NONE;  // its owner as last heard
    quint8 firstXfixesEvent_ = 0;
    int asksLeft_ = 0;                      // WM_STATE writes still answered since the owner changed
    bool installed_ = false;
};

}  // namespace wm::x11
