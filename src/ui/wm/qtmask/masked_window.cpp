// SPDX-License-Identifier: GPL-3.0-or-later
#include "masked_window.h"

#include "color_key_region.h"
#include "render_window.h"

#include <QWidget>

#include <cstring>
#include <utility>

namespace wm::qtmask {

namespace {

// A region X treats as "nothing": an empty QRegion would make Qt drop the
// shape and show the whole window instead.
const QRegion &nothingVisible()
{
    static const QRegion outside(-1, -1, 1, 1);
    return outside;
}

// Byte equality: QImage's operator== compares RGB32 pixel by pixel, masking
// alpha, at several times the cost; both images here come from one renderer.
bool sameBits(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.bytesPerLine() == b.bytesPerLine()
           && std::memcmp(a.constBits(), b.constBits(), std::size_t(a.sizeInBytes())) == 0;
}

}  // namespace

void MaskedWindow::applyMask(const QRegion &region)
{
    lastRegion_ = region;
    window_->setMask(region.isEmpty() ? nothingVisible() : region);
}

void MaskedWindow::reshape(QRgb key)
{
    // Rendered at one image pixel per logical pixel, so the region is in the
    // widget's own coordinates whatever the screen's scale.
    QImage &image = scratch_;
    if (image.size() != window_->size())
        image = QImage(window_->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    renderWindow(window_, image, QRegion());
    if (shapeValid_ && sameBits(image, lastImage_))
        return;
    const QRegion region = colorKeyRegion(image, key);
    std::swap(lastImage_, image);
    shapeValid_ = true;
    if (region != lastRegion_ || window_->mask().isEmpty())
        applyMask(region);
}

void MaskedWindow::reshape(QRgb key, const QRegion &changed)
{
    if (!shapeValid_ || window_->mask().isEmpty()) {
        reshape(key);
        return;
    }
    // The whole-window picture no longer matches once a part is redrawn; it
    // also holds a window-sized image for nothing.
    lastImage_ = QImage();
    QRegion region = lastRegion_;
    for (const QRect &rect : changed & QRegion(window_->rect())) {
        QImage &part = scratch_;
        if (part.width() < rect.width() || part.height() < rect.height())
            part = QImage(rect.size().expandedTo(part.size()), QImage::Format_RGB32);
        QImage view(part.bits(), rect.width(), rect.height(), part.bytesPerLine(), QImage::Format_RGB32);
        view.fill(Qt::black);
        renderWindow(window_, view, QRegion(rect));
        region -= QRegion(rect);
        region += colorKeyRegion(view, key).translated(rect.topLeft());
    }
    if (region != lastRegion_)
        applyMask(region);
}

void MaskedWindow::dropColorKey(bool wasKeyed)
{
    if (wasKeyed)
        window_->clearMask();
    shapeValid_ = false;
    lastImage_ = QImage();
    lastRegion_ = QRegion();
}

void MaskedWindow::leave()
{
    if (!window_->mask().isEmpty())
        window_->clearMask();  // a shape from before, through Qt
    shapeValid_ = false;
    lastImage_ = QImage();
    scratch_ = QImage();
    lastRegion_ = QRegion();
}

}  // namespace wm::qtmask
