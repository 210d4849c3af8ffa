// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels that something drawn leaves, as runs per row: a glyph of a
// monochrome face, or a fixed stroke. Kept once, so the shape of what they
// cover is put together from runs without rendering or scanning again, and
// both the server and Qt draw exactly these pixels.
#pragma once

#include "color_key_rows.h"

#include <QRect>

#include <functional>
#include <vector>

class QColor;
class QPainter;

namespace wm {

struct Ink {
    QRect box;                      // every inked pixel, relative to the origin; empty: nothing inked
    std::vector<int> rowStart;      // runs of row r (0 = box.top()) are runs[rowStart[r], rowStart[r + 1])
    std::vector<KeptRun> runs;      // [begin, end) relative to the origin
    std::vector<QRect> rects;       // the same pixels as rectangles, equal consecutive rows merged

    bool isEmpty() const { return box.isEmpty(); }
};

// The pixels draw leaves non-black inside area (a painter on a black RGB32
// image whose origin is area's top-left; the painter draws in area's
// coordinates), as ink relative to (0, 0). Never fails; an empty area gives
// empty ink.
Ink rasterInk(const QRect &area, const std::function<void(QPainter &)> &draw);

// Fills ink's pixels at at, cut to clip, in the painter's coordinates
// (which should be device pixels: see paintInWindowPixels in scene.h).
void paintInk(QPainter &painter, const Ink &ink, const QPoint &at, const QRect &clip, const QColor &colour);

}  // namespace wm
