/*
 * Finds the pixels of an image that differ from a key colour, as rectangles or as a region built
 * from them, by scanning its full height once.
 */
#include "color_key_region.h"

#include "color_key_rows.h"

#include <QImage>

namespace wm {

std::vector<QRect> colorKeyRects(const QImage &image, QRgb key)
{
    ColorKeyRows rows;
    rows.scan(image, key, 0, image.height());
    return rows.rects();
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
    // The lowest byte is red: 0x000080FF gives red 255, green 128, blue 0.
    return qRgb(colorRef & 0xff, (colorRef >> 8) & 0xff, (colorRef >> 16) & 0xff);
}

}  // namespace wm
