// SPDX-License-Identifier: GPL-3.0-or-later
// A window's colour-key shape kept row by row, so a repaint of a few rows
// rescans only those and the shape is rebuilt without region arithmetic.
// Each distinct row is held once and rows name it: most rows of a strip are
// equal to the row above, so a repaint of many rows works out each distinct
// one once, and rows are compared by name.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <unordered_map>
#include <vector>

class QImage;

namespace wm {

class Scene;
struct SceneItem;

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
    // Kept from one call to the next while no row changed.
    const std::vector<QRect> &rects() const;
    // Moves on whenever a row's runs change (and at clear and reset): equal
    // versions, equal rects().
    std::uint64_t version() const { return version_; }

private:
    using Run = KeptRun;
    using Id = std::uint32_t;  // names a distinct row in lists_; 0 keeps nothing

    Id intern(const std::vector<Run> &runs);
    void setRow(std::size_t y, Id id);
    void dropUnused();
    void resize(std::size_t height);
    // Row y's runs with spans cut out and inside (already cut to spans) put in.
    Id repainted(Id old, const std::vector<Run> &spans, const std::vector<Run> &inside);
    void paintBand(const Scene &scene, int top, int bottom, const std::vector<Run> &spans, QRgb key);

    std::vector<Id> rows_;                // by row
    std::vector<std::vector<Run>> lists_ = std::vector<std::vector<Run>>(1);  // distinct rows; [0] is empty
    std::unordered_multimap<std::size_t, Id> byHash_;
    std::uint64_t version_ = 0;
    std::vector<Run> spare_, inside_, spans_;  // reused while rows are rebuilt
    std::vector<std::size_t> relevant_;       // reused by paint: the items a band meets
    mutable std::vector<QRect> rects_;
    mutable std::uint64_t rectsVersion_ = ~std::uint64_t(0);
};

}  // namespace wm
