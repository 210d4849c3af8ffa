#include "color_key_region.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace wm {

namespace {

struct Run {
    int begin;
    int end;  // one past the last kept pixel
    bool operator==(const Run &) const = default;
};

// Runs of pixels whose RGB differs from the key; words compared without alpha.
void scanRow(const QRgb *row, int width, QRgb key, std::vector<Run> &runs)
{
    runs.clear();
    const QRgb rgbMask = 0x00ffffff;
    key &= rgbMask;
    int x = 0;
    while (x < width) {
        while (x < width && (row[x] & rgbMask) == key)
            ++x;
        if (x == width)
            break;
        const int begin = x;
        while (x < width && (row[x] & rgbMask) != key)
            ++x;
        runs.push_back({begin, x});
    }
}

void closeBand(const std::vector<Run> &runs, int top, int bottom, std::vector<QRect> &out)
{
    for (const Run &run : runs)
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

    std::vector<Run> band, row;
    int bandTop = 0;
    const std::size_t rowBytes = std::size_t(source.width()) * sizeof(QRgb);
    for (int y = 0; y < source.height(); ++y) {
        // A row equal to the one above has its runs; most rows of a strip do.
        if (y > 0 && std::memcmp(source.constScanLine(y), source.constScanLine(y - 1), rowBytes) == 0)
            continue;
        scanRow(reinterpret_cast<const QRgb *>(source.constScanLine(y)), source.width(), key, row);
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
