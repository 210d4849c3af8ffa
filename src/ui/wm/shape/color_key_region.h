// SPDX-License-Identifier: GPL-3.0-or-later
// The colour key's region: which pixels of a rendered window stay in its shape.
#pragma once

#include <QRect>
#include <QRegion>
#include <QRgb>

#include <vector>

class QImage;

namespace wm {

// The rectangles covering every pixel of image whose colour (alpha ignored) is
// not exactly key, in image coordinates: one run of kept pixels per rectangle,
// consecutive rows with the same runs merged into one band. Sorted top to
// bottom, then left to right, so they form a valid QRegion without merging.
// Never fails; an image of any format is read as 32-bit RGB.
std::vector<QRect> colorKeyRects(const QImage &image, QRgb key);

// The same rectangles as a region (empty when every pixel is the key).
QRegion colorKeyRegion(const QImage &image, QRgb key);

// &H00BBGGRR& (a colour value as the window calls take it) as a QRgb.
QRgb colorRefToRgb(std::uint32_t colorRef);

}  // namespace wm
