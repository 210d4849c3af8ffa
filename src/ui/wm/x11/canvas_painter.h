// SPDX-License-Identifier: GPL-3.0-or-later
// What a canvas shows and which shape its window has, kept in step. A window
// that says what it shows (shape/scene.h) is drawn by the server from items
// (scene_painter.h) and its shape put together from their runs; any other
// is rendered by Qt, uploaded and scanned. Either way one shape request per
// change, none when the shape stayed, and the server repaints the window
// from the canvas.
#pragma once

#include "color_key_rows.h"
#include "scene.h"
#include "scene_painter.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

class QRegion;
class QWidget;

namespace wm::x11 {

class Canvas;

class CanvasPainter {
public:
    CanvasPainter();
    ~CanvasPainter();

    // Draws area (logical pixels of window) on canvas, made for window, and
    // sets the window's shape to every pixel that is not key. The first draw
    // after forget() takes the whole window.
    void draw(QWidget &window, Canvas &canvas, QRgb key, const QRegion &area);
    // The next draw is whole (a new canvas, a new key); what is kept goes.
    void forget();

private:
    void renderWithQt(QWidget &window, Canvas &canvas, QRgb key, const QRegion &area, bool whole);

    ColorKeyRows rows_;      // the shape by rows, empty until drawn whole
    bool shapeValid_ = false;  // the rows at shapeVersion_ are the window's X shape
    std::uint64_t shapeVersion_ = 0;
    Scene scene_;
    std::unique_ptr<ScenePainter> server_;
    bool serverTried_ = false;
    std::vector<QRect> deviceArea_;  // the area being drawn, device pixels, y-x banded
    QImage scratch_;                 // Qt's render target, for the parts a tick draws
};

}  // namespace wm::x11
