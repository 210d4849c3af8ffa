/*
 * Holds, for each row of an image, the runs of pixels whose colour differs from a key, and turns
 * them into banded rectangles. A scan replaces just the rows in its range, while the rectangles
 * are built from whatever rows are held, so a full-height scan has to come before partial ones.
 */
#include "color_key_rows.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace wm {

void ColorKeyRows::scan(const QImage &image, QRgb key, int top, int bottom)
{
    // Both 32-bit RGB formats share the 0xAARRGGBB word; others are converted once.
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                        || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage converted = direct ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage &source = direct ? image : converted;
    // Rows gained by a taller image start empty and rows past a shorter one's end are dropped; the
    // others keep their runs until rescanned.
    rows_.resize(std::size_t(std::max(0, source.height())));
    top = std::max(top, 0);
    bottom = std::min(bottom, source.height());
    const QRgb rgbMask = 0x00ffffff;
    key &= rgbMask;
    const int width = source.width();
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int y = top; y < bottom; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        std::vector<Run> &runs = rows_[std::size_t(y)];
        // A row equal to the one above has its runs; most rows of a strip do.
        if (y > top && std::memcmp(row, source.constScanLine(y - 1), rowBytes) == 0) {
            // Guarded by y > top, not y > 0: row top - 1 was not rescanned in this call, so its
            // runs may come from an earlier image.
            runs = rows_[std::size_t(y) - 1];
            continue;
        }
        runs.clear();
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] & rgbMask) == key)
                ++x;
            if (x == width)
                break;
            const int begin = x;
            while (x < width && (row[x] & rgbMask) != key)
                ++x;
            // For pixels K A A K B with key K, the runs are [1, 3) and [4, 5).
            runs.push_back({begin, x});
        }
    }
}

void ColorKeyRows::clear() { rows_.clear(); }

std::vector<QRect> ColorKeyRows::rects() const
{
    std::vector<QRect> out;
    out.reserve(lastCount_);
    const std::size_t height = rows_.size();
    std::size_t y = 0;
    while (y < height) {
        if (rows_[y].empty()) {  // most rows of a strip keep nothing
            ++y;
            continue;
        }
        const std::size_t top = y;
        // The increment sits in the condition, so y ends on the first row that differs.
        while (++y < height && rows_[y] == rows_[top]) {
        }
        for (const Run &run : rows_[top])
            out.emplace_back(run.begin, int(top), run.end - run.begin, int(y - top));
    }
    lastCount_ = out.size();
    return out;
}

}  // namespace wm
