// SPDX-License-Identifier: GPL-3.0-or-later
// A window whose picture the X server keeps, as the system keeps a layered
// window's: a server pixmap is the window's background, so the server paints
// every exposure (a map, a window moved off it, a shape that grows) by
// itself, and the application only uploads the rows that changed. Qt then
// never paints the window at all.
#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QPoint;
class QRect;
class QWidget;

namespace wm::x11 {

class Canvas {
public:
    // A canvas the size of the widget's native window (device pixels), set
    // as its background. Null off X11, without a native window, or when the
    // window's pixels are not 32-bit xRGB (the layout of QImage::Format_RGB32).
    static std::unique_ptr<Canvas> create(const QWidget *widget);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    unsigned window() const { return window_; }
    // The widget's size it was made for (logical pixels), and its scale.
    QSize size() const { return size_; }
    qreal scale() const { return scale_; }
    // The canvas in device pixels: the native window's size.
    QSize deviceSize() const { return deviceSize_; }
    unsigned pixmap() const { return pixmap_; }
    unsigned visual() const { return visual_; }

    // Copies part (RGB32) to the canvas, its top-left pixel at at (device pixels).
    void upload(const QImage &part, const QPoint &at);
    // Paints the areas (device pixels) of the window again from the canvas,
    // then sends the requests.
    void show(const std::vector<QRect> &areas);
    // Exposures need no answer once Qt knows the window is exposed (the server
    // paints them from the canvas): with them off, a reshape wakes nobody.
    // They must be on again before the window is mapped anew.
    void setExposures(bool on);
    // Gives the window its plain background back (before the canvas goes,
    // when the window stays and Qt paints it again).
    void detach();

private:
    Canvas() = default;
    unsigned window_ = 0;
    unsigned pixmap_ = 0;
    unsigned gc_ = 0;
    QSize size_;
    QSize deviceSize_;
    qreal scale_ = 1;
    unsigned visual_ = 0;
    std::uint8_t depth_ = 0;
    std::size_t maxRequestBytes_ = 0;
    std::vector<unsigned char> rows_;  // a part's rows without gaps, as X takes them
};

}  // namespace wm::x11
