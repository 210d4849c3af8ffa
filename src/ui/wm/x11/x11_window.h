// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 backend's state for one window. A colour-keyed window lives on a
// canvas (canvas.h): the server keeps its picture, and draws it itself when
// the window says what it shows (canvas_painter.h); the shape is set through
// xcb (bounding_shape.h) from the rows the colour key keeps, and Qt paints
// nothing. A window no canvas fits (no native window yet, pixels other than
// 32-bit xRGB) keeps Qt's mask instead, as qtmask/ does.
// _NET_WM_STATE is written on the created window, and again before each map;
// a window off the taskbar is also on every workspace (desktop_hints.h). A
// new window manager that takes the screen meanwhile is asked for them again
// (manager_watch.h).
#pragma once

#include "backend.h"
#include "canvas.h"
#include "canvas_painter.h"
#include "manager_watch.h"
#include "qtmask/masked_window.h"

#include <QObject>
#include <QRegion>

#include <memory>

class QWidget;

namespace wm::x11 {

class X11Window : public QObject, public NativeWindow {
public:
    explicit X11Window(QWidget *window);
    ~X11Window() override;

    void keyChanged() override;
    void reshape(QRgb key) override;
    void reshape(QRgb key, const QRegion &changed) override;
    void dropColorKey(bool wasKeyed) override;
    void keepAbove() override;
    void skipTaskbar() override;
    void aboutToShow() override;
    bool drawsPicture() const override { return canvas_ != nullptr; }

protected:
    // With a canvas, Qt's own paints of the window are dropped: its update
    // requests, and the exposures (the server paints those from the canvas).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onCanvas();
    void leaveCanvas();
    void drawOnCanvas(QRgb key, QRegion area);
    void askStatesAgain();

    QWidget *window_;
    qtmask::MaskedWindow mask_;       // the shape while no canvas fits the window
    std::unique_ptr<Canvas> canvas_;  // the server keeps the picture, Qt paints nothing
    CanvasPainter painter_;           // with a canvas: what it shows and the window's shape
    bool skipTaskbar_ = false;
    bool keepAbove_ = false;          // topmost asked for after the native window existed
    bool keyed_ = false;              // colour-keyed: compositor hints set (desktop_hints.h)
    bool allDesktopsAfterMap_ = false;  // every workspace is asked for again at the first exposure
    std::unique_ptr<ManagerWatch> managerWatch_;  // with states asked for, from the first show
};

}  // namespace wm::x11
