// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas_painter.h"

#include "bounding_shape.h"
#include "canvas.h"
#include "render_window.h"

#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace wm::x11 {

namespace {

// Redraws the changed part of a window on its canvas and keeps the bounding shape in step with the
// key colour. draw() clips the change and turns it into device rectangles. If the window can be
// described as a scene, server_ paints it and rows_ follows from the same items; otherwise
// renderWithQt() uploads and scans rendered pixels. Either way the shape is then taken from rows_.
// While rows_ is empty, the entire window is drawn, whatever changed.
void fillBlack(QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(row + rect.left(), row + rect.right() + 1, qRgb(0, 0, 0));
    }
}

}  // namespace

CanvasPainter::CanvasPainter() = default;
CanvasPainter::~CanvasPainter() = default;

void CanvasPainter::forget()
{
    rows_.clear();
    shapeValid_ = false;
    server_.reset();
    serverTried_ = false;
    scratch_ = QImage();
}

// The pixels go to the canvas first, then the shape (the server paints what
// a new shape uncovers from the canvas), then the rest of the area is shown.
void CanvasPainter::draw(QWidget &window, Canvas &canvas, QRgb key, const QRegion &changed)
{
    const bool whole = rows_.isEmpty();
    const QRegion area = whole ? QRegion(window.rect()) : changed & QRegion(window.rect());
    if (area.isEmpty())
        return;
    const qreal scale = canvas.scale();
    const QRect deviceWindow(QPoint(), canvas.deviceSize());
    deviceArea_.clear();
    for (const QRect &rect : area)
        if (const QRect device = Scene::toDevice(rect, scale) & deviceWindow; !device.isEmpty())
            deviceArea_.push_back(device);
    scene_.reset(scale, deviceArea_);
    if (!serverTried_) {
        serverTried_ = true;
        server_ = ScenePainter::create(canvas);
    }
    if (server_ && describeWindow(window, scene_)) {
        if (whole)
            rows_.reset(canvas.deviceSize().height());
        rows_.paint(scene_, deviceArea_, key);
        server_->draw(scene_, deviceArea_);
    } else {
        renderWithQt(window, canvas, key, area, whole);
    }
    if (!shapeValid_ || rows_.version() != shapeVersion_) {
        setBoundingShape(&window, rows_.rects());
        shapeVersion_ = rows_.version();
        shapeValid_ = true;
    }
    canvas.show(deviceArea_);
}

// Qt renders the area; its pixels are uploaded and scanned. On a scaled
// screen the whole window is rendered at device pixels each time.
void CanvasPainter::renderWithQt(QWidget &window, Canvas &canvas, QRgb key, const QRegion &changed, bool whole)
{
    const qreal scale = canvas.scale();
    if (scale != 1.0) {
        QImage image(canvas.deviceSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        image.setDevicePixelRatio(scale);
        renderWindow(&window, image, QRegion());
        rows_.scan(image, key, 0, image.height());
        canvas.upload(image, QPoint());
        // Every pixel was uploaded, so draw() must show the whole canvas instead of the area it
        // began with.
        deviceArea_.assign(1, QRect(QPoint(), canvas.deviceSize()));
        return;
    }
    const QRegion area = whole ? QRegion(window.rect()) : changed;
    const QRect bounds = area.boundingRect();
    // Each side only grows: a 100x20 buffer asked for 50x40 becomes 100x40.
    if (scratch_.width() < bounds.width() || scratch_.height() < bounds.height())
        scratch_ = QImage(bounds.size().expandedTo(scratch_.size()), QImage::Format_RGB32);
    // view shares scratch_'s memory and row stride without a copy, so scratch_ must not be
    // replaced while view is in use.
    QImage view(scratch_.bits(), bounds.width(), bounds.height(), scratch_.bytesPerLine(), QImage::Format_RGB32);
    // The buffer may hold pixels of an earlier draw, so the area starts from black.
    for (const QRect &rect : area)
        fillBlack(view, rect.translated(-bounds.topLeft()));
    renderWindow(&window, view, area);
    if (whole)
        rows_.scan(view, key, 0, view.height());
    for (const QRect &rect : area) {
        const QRect local = rect.translated(-bounds.topLeft());
        // part is a window into view, not a copy. With bounds at (20, 10), a rectangle at (30, 12)
        // is local (10, 2) and begins 40 bytes into row 2.
        const QImage part(view.constScanLine(local.y()) + std::size_t(local.x()) * 4, local.width(), local.height(),
                          view.bytesPerLine(), QImage::Format_RGB32);
        // A whole draw has been scanned above; otherwise only the spans of this rectangle are
        // renewed, and the other rows keep their state.
        if (!whole)
            rows_.scanSpan(part, rect.topLeft(), key);
        canvas.upload(part, rect.topLeft());
    }
    // A window-sized image is not kept for the small parts a tick draws.
    if (bounds.size() == window.size())
        scratch_ = QImage();
}

}  // namespace wm::x11
