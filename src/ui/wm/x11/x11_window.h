// The X11 backend's state for one window. A colour-keyed window lives on a
// canvas (canvas.h): the server keeps its picture, the shape is set through
// xcb (bounding_shape.h) from the rows the colour key keeps, and Qt paints
// nothing. A window no canvas fits (no native window yet, a scaled screen,
// pixels other than 32-bit xRGB) keeps Qt's mask instead, as qtmask/ does.
// _NET_WM_STATE is written on the created window, and again before each map;
// a window off the taskbar is also on every workspace (desktop_hints.h).
#pragma once

#include "backend.h"
#include "canvas.h"
#include "color_key_rows.h"
#include "qtmask/masked_window.h"

#include <QImage>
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

    QWidget *window_;
    qtmask::MaskedWindow mask_;       // the shape while no canvas fits the window
    std::unique_ptr<Canvas> canvas_;  // the server keeps the picture, Qt paints nothing
    ColorKeyRows rows_;               // with a canvas: the shape by rows, empty until drawn whole
    bool shapeValid_ = false;         // lastRegion_ is the canvas window's X shape
    QRegion lastRegion_;
    QImage scratch_;                  // reused render target, so a tick allocates nothing
    bool skipTaskbar_ = false;
    bool keepAbove_ = false;          // topmost asked for after the native window existed
    bool keyed_ = false;              // colour-keyed: compositor hints set (desktop_hints.h)
    bool allDesktopsAfterMap_ = false;  // every workspace is asked for again at the first exposure
};

}  // namespace wm::x11
