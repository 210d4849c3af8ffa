// SPDX-License-Identifier: GPL-3.0-or-later
#include "color_key_region.h"

#include "color_key_rows.h"

#include <QImage>

#include <cstring>

namespace wm {

namespace {

void closeBand(const std::vector<KeptRun> &runs, int top, int bottom, std::vector<QRect> &out)
{
    for (const KeptRun &run : runs)
        out.emplace_back(run.begin, top, run.end - run.begin, bottom - top);
}

}  // namespace

std::vector<QRect> colorKeyRects(const QImage &image, QRgb key)
{
    std::vector<QRect> rects;
    if (image.isNull())
        return rects;
    // Both 32-bit RGB formats share the 0xAARRGGBB word; others are converted once.
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                        || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage converted = direct ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage &source = direct ? image : converted;

    // One pass, two rows of runs: the band open so far and the row just read.
    std::vector<KeptRun> band, row;
    int bandTop = 0;
    const std::size_t rowBytes = std::size_t(source.width()) * sizeof(QRgb);
    for (int y = 0; y < source.height(); ++y) {
        // A row equal to the one above has its runs; most rows of a strip do.
        if (y > 0 && std::memcmp(source.constScanLine(y), source.constScanLine(y - 1), rowBytes) == 0)
            continue;
        row.clear();
        scanKeptRuns(reinterpret_cast<const QRgb *>(source.constScanLine(y)), source.width(), 0, key, row);
        if (y > 0 && row == band)
            continue;
        closeBand(band, bandTop, y, rects);
        std::swap(band, row);
        bandTop = y;
    }
    closeBand(band, bandTop, source.height(), rects);
    return rects;
}

QRegion colorKeyRegion(const QImage &image, QRgb key)
{
    const std::vector<QRect> rects = colorKeyRects(image, key);
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

QRgb colorRefToRgb(std::uint32_t colorRef)
{
    return qRgb(colorRef & 0xff, (colorRef >> 8) & 0xff, (colorRef >> 16) & 0xff);
}

}  // namespace wm
