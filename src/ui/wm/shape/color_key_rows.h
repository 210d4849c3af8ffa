// SPDX-License-Identifier: GPL-3.0-or-later
// A window's colour-key shape kept row by row, so a repaint of a few rows
// rescans only those and the shape is rebuilt without region arithmetic.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <vector>

class QImage;

namespace wm {

class Scene;

// One row's runs of kept pixels: [begin, end) of each, left to right.
struct KeptRun {
    int begin;
    int end;
    bool operator==(const KeptRun &) const = default;
};

// Appends the runs of pixels whose RGB is not exactly key (alpha ignored) in
// pixels[0, width), each shifted by offset.
void scanKeptRuns(const QRgb *pixels, int width, int offset, QRgb key, std::vector<KeptRun> &out);

class ColorKeyRows {
public:
    // Rescans rows [top, bottom) of image, full width, and takes the image's
    // height as the window's. Pixels whose RGB is not exactly key are kept;
    // a 32-bit RGB image is read in place, others are converted first.
    void scan(const QImage &image, QRgb key, int top, int bottom);
    // Rescans the pixels of part, which shows the window's pixels from at on:
    // runs outside part's columns are kept, and runs that meet at its edges
    // join. The rows must have been scanned whole before.
    void scanSpan(const QImage &part, const QPoint &at, QRgb key);
    // Forgets every row; the next scan must cover the whole image.
    void clear();
    // height rows that keep nothing, for a window drawn from items (paint).
    void reset(int height);
    // Puts the rows inside area (rectangles in y-x bands, as a QRegion
    // holds them) together from scene's items, without rendering: what lies
    // in area is what the items, painted in order and cut to area, leave in
    // a colour other than key. Rows outside area, and the runs of area's rows
    // outside its rectangles, stay.
    void paint(const Scene &scene, const std::vector<QRect> &area, QRgb key);
    bool isEmpty() const { return rows_.empty(); }

    // Every kept pixel as y-x banded rectangles, equal consecutive rows
    // merged into one band: the same as colorKeyRects of the whole image.
    std::vector<QRect> rects() const;

private:
    using Run = KeptRun;

    std::vector<std::vector<Run>> rows_;
    std::vector<Run> spare_;  // reused while a row is rebuilt
    std::vector<Run> inside_, before_;  // reused by paint
    mutable std::size_t lastCount_ = 0;  // the last answer's size, reserved for the next
};

}  // namespace wm
