// What the window-manager calls remember about one window. It is a child
// object of the window, so it goes when the window goes.
#pragma once

#include "color_key_rows.h"
#include "x11_canvas.h"

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QRgb>

#include <cstdint>
#include <memory>

class QWidget;

namespace wm {

class WindowState : public QObject {
    Q_OBJECT
public:
    // The window's state, created with an empty style on first use. Never null.
    static WindowState *of(QWidget *window);
    // The window's state when it has one, else null.
    static WindowState *find(const QWidget *window);
    ~WindowState() override;

    std::int32_t exStyle = 0;
    bool colorKeyed = false;
    QRgb colorKey = 0;
    bool shapeValid = false;  // lastRegion is the window's shape (and lastImage, when kept, its picture)
    QImage lastImage;
    QImage scratch;           // reused render target, so a tick allocates nothing
    QRegion lastRegion;
    std::unique_ptr<x11::Canvas> canvas;  // X11: the server keeps the picture, Qt paints nothing
    ColorKeyRows rows;        // with a canvas: the shape by rows, empty until drawn whole
    bool skipTaskbar = false;
    bool keepAbove = false;   // topmost asked for after the native window existed

    // With a canvas, Qt's own paints of the window are dropped: its update
    // requests, and the exposures (the server paints those from the canvas).
    void watchNativeWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowState(QWidget *window);
};

}  // namespace wm
