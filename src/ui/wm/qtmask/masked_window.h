// SPDX-License-Identifier: GPL-3.0-or-later
// The colour key as the widget's mask: Qt paints the window and clips it (and
// its input) to the pixels that are not the key. The qtmask backend's state
// for a window, and the X11 backend's for a window its canvas cannot take.
#pragma once

#include "backend.h"

#include <QImage>
#include <QRegion>

class QWidget;

namespace wm::qtmask {

class MaskedWindow : public NativeWindow {
public:
    explicit MaskedWindow(QWidget *window) : window_(window) {}

    void keyChanged() override { shapeValid_ = false; }
    void reshape(QRgb key) override;
    void reshape(QRgb key, const QRegion &changed) override;
    void dropColorKey(bool wasKeyed) override;
    void keepAbove() override {}
    void skipTaskbar() override {}
    void aboutToShow() override {}
    bool drawsPicture() const override { return false; }

    // Another way of shaping takes the window over: the mask goes, and the
    // next reshape here starts from nothing.
    void leave();

private:
    void applyMask(const QRegion &region);

    QWidget *window_;
    bool shapeValid_ = false;  // lastRegion_ is the window's shape (and lastImage_, when kept, its picture)
    QImage lastImage_;
    QImage scratch_;           // reused render target, so a tick allocates nothing
    QRegion lastRegion_;
};

}  // namespace wm::qtmask
