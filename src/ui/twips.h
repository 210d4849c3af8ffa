// SPDX-License-Identifier: GPL-3.0-or-later
// Twips (1/1440 inch) and the colour values of the window tables.
//
// All geometry stays in twips in code and tests; conversion to Qt's
// device-independent pixels (96 dpi, so 15 twips each) happens only here.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cmath>
#include <cstdint>

namespace ui {

inline constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline float pixelsToTwips(double pixels) { return static_cast<float>(pixels * kTwipsPerPixel); }

// Converts the edges, not the size, so that rectangles sharing an edge in
// twips share it in pixels too (the bars all stand on y = 10000).
inline QRect twipsRect(int left, int top, int width, int height)
{
    const int x0 = twipsToPixels(left), y0 = twipsToPixels(top);
    return QRect(x0, y0, twipsToPixels(left + width) - x0, twipsToPixels(top + height) - y0);
}

inline QPointF pointToTwips(const QPointF& pixels)
{
    return QPointF(pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y()));
}

// A colour written &H00BBGGRR&: blue in the high byte.
inline QColor bgrColor(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

}  // namespace ui
