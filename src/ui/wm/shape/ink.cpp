// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace wm {

Ink rasterInk(const QRect &area, const std::function<void(QPainter &)> &draw)
{
    Ink ink;
    if (area.isEmpty())
        return ink;
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        // Moves area's top-left to the image's (0, 0), so draw may use negative coordinates, such
        // as a glyph above its baseline.
        painter.translate(-area.topLeft());
        draw(painter);
    }
    std::vector<std::vector<KeptRun>> rows(std::size_t(image.height()));
    // top < 0 means no inked row yet; left and right start at opposite extremes so the first inked
    // row replaces both.
    int top = -1, bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The offset puts the runs in draw's coordinates, which is why area.left() is subtracted
        // again below.
        scanKeptRuns(reinterpret_cast<const QRgb *>(image.constScanLine(y)), image.width(), area.left(), qRgb(0, 0, 0),
                     rows[std::size_t(y)]);
        if (rows[std::size_t(y)].empty())
            continue;
        top = top < 0 ? y : top;
        bottom = y;
        left = std::min(left, rows[std::size_t(y)].front().begin - area.left());
        right = std::max(right, rows[std::size_t(y)].back().end - area.left());
    }
    if (top < 0)
        return ink;
    ink.box = QRect(area.left() + left, area.top() + top, right - left, bottom - top + 1);
    for (int y = top; y <= bottom; ++y) {
        // Blank rows inside the box get an entry too: rows with 2, 0 and 1 runs give 0, 2, 2 and,
        // with the closing entry, 3.
        ink.rowStart.push_back(int(ink.runs.size()));
        const std::vector<KeptRun> &row = rows[std::size_t(y)];
        ink.runs.insert(ink.runs.end(), row.begin(), row.end());
    }
    // The closing entry lets rowStart[row + 1] be read for the last row as well.
    ink.rowStart.push_back(int(ink.runs.size()));
    for (int y = top; y <= bottom;) {
        int next = y + 1;
        while (next <= bottom && rows[std::size_t(next)] == rows[std::size_t(y)])
            ++next;
        for (const KeptRun &run : rows[std::size_t(y)])
            ink.rects.emplace_back(run.begin, area.top() + y, run.end - run.begin, next - y);
        y = next;
    }
    return ink;
}

void paintInk(QPainter &painter, const Ink &ink, const QPoint &at, const QRect &clip, const QColor &colour)
{
    // The rectangles do not overlap, so a translucent colour is blended once per pixel.
    for (const QRect &rect : ink.rects) {
        const QRect placed = rect.translated(at) & clip;
        if (!placed.isEmpty())
            painter.fillRect(placed, colour);
    }
}

}  // namespace wm
