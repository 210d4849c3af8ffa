// The process and screen services the start-up sequence asks.
#pragma once

#include <QPointF>
#include <QSize>
#include <QString>

namespace ui {

// The meter window's client area, twips.
inline constexpr int kMeterWidthTwips = 1020;
inline constexpr int kMeterHeightTwips = 10560;

// True when directory holds a regular file named config.ini (a symbolic link
// to one counts; a directory, a device or a dangling link does not). Never throws.
bool configFileExists(const QString& directory);

// The meter window's default top-left corner, in twips, for a primary screen of
// the given whole size in device-independent pixels: 30 twips left of its right
// edge and 375 twips above its bottom edge. May be negative on a low screen.
QPointF defaultMeterPosition(const QSize& screenPixels);

}  // namespace ui
