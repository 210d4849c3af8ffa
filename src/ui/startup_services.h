// The process and screen services the start-up sequence asks.
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

namespace ui {

// The meter window's client area, twips.
inline constexpr int kMeterWidthTwips = 1020;
inline constexpr int kMeterHeightTwips = 10560;

// True when directory holds a regular file named config.ini (a symbolic link
// to one counts; a directory, a device or a dangling link does not). Never throws.
bool configFileExists(const QString& directory);

// The meter window's default top-left corner, in twips of the desktop, for the
// primary screen's whole geometry in device-independent pixels: 30 twips left
// of its right edge and 375 twips above its bottom edge. A primary screen that
// is not the desktop's top-left one keeps the strip on it. May be negative on
// a low screen.
QPointF defaultMeterPosition(const QRect& screenPixels);

}  // namespace ui
