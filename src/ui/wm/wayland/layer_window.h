// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland backend's state for one window. A colour-keyed window (the
// strip) is shown as a layer surface of the program's own connection, never
// as an X window: layer top (above ordinary windows, on every workspace, out
// of the task list), no keyboard, pushing no panel aside, anchored top-left
// with margins that put it at its place on the output that holds the place.
// Its picture is drawn from the scene the window describes (or rendered by
// Qt) into shared memory, every pixel of exactly the key fully transparent,
// and its input region is the pixels that are not the key. A window that is
// not colour-keyed stays Qt's.
#pragma once

#include "backend.h"
#include "color_key_rows.h"
#include "scene.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_region;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace wm::wayland {

class Connection;
class ShmBuffer;
struct Output;

class LayerWindow : public QObject, public NativeWindow {
public:
    LayerWindow(Connection &connection, QWidget *window);
    ~LayerWindow() override;

    void keyChanged() override;
    void reshape(QRgb key) override;
    void reshape(QRgb key, const QRegion &changed) override;
    void dropColorKey(bool wasKeyed) override;
    void keepAbove() override {}   // the top layer is above ordinary windows
    void skipTaskbar() override {}  // a layer surface is in no task list, on every workspace
    void aboutToShow() override;
    bool drawsPicture() const override { return keyed_; }
    void moved(const QPoint &place) override;
    std::optional<QPoint> place() const override;

    QWidget *window() const { return window_; }
    wl_surface *surface() const { return surface_; }
    // Device pixels per logical pixel of the picture: the output's scale.
    int scale() const { return scale_; }

    // The whole picture as committed (device pixels, the key cut), and the
    // input region as rectangles of device pixels.
    const QImage &picture() const { return picture_; }
    const std::vector<QRect> &inputRects() const { return lastInput_; }

    // The layer surface's events.
    void configured(std::uint32_t serial);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void map();
    void unmap();
    void outputsChanged();
    void draw(QRgb key, const QRegion &changed);
    void present();
    void applyMargins();
    void sendInputRegion();
    ShmBuffer *freeBuffer();

    Connection &connection_;
    QPointer<QWidget> window_;
    QPoint place_;
    bool keyed_ = false;
    QRgb key_ = 0;
    int scale_ = 1;
    const Output *output_ = nullptr;  // the output the surface was made on
    wl_surface *surface_ = nullptr;
    zwlr_layer_surface_v1 *layer_ = nullptr;
    bool configured_ = false;

    QImage picture_;          // the whole picture, device pixels, the key cut
    ColorKeyRows rows_;       // the input region by rows, device pixels
    Scene scene_;
    std::vector<QRect> deviceArea_;
    QRegion damage_;          // device pixels not yet committed
    // The input region is kept in the compositor and mended where a draw
    // changed it: a region is sent one rectangle a request, and a strip of
    // glyphs has hundreds.
    wl_region *input_ = nullptr;
    bool inputWhole_ = true;  // the next commit sends the input region whole
    QRegion inputStale_;      // logical pixels where it changed since the last commit
    std::vector<QRect> lastInput_;
    std::uint64_t inputVersion_ = ~std::uint64_t(0);  // the rows lastInput_ was taken from
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace wm::wayland
