// SPDX-License-Identifier: GPL-3.0-or-later
// The process and screen services the start-up sequence asks.
#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

namespace ui {

// True when directory holds a regular file named config.ini (a symbolic link
// to one counts; a directory, a device or a dangling link does not). Never throws.
bool configFileExists(const QString& directory);

// The meter window's default top-left corner, in twips of the desktop, for a
// screen area in device-independent pixels (start-up gives the primary
// screen's work area): 30 twips left of its right edge and 375 twips above its
// bottom edge. An area that is not the desktop's top-left one keeps the strip
// on it. May be negative on a low screen.
QPointF defaultMeterPosition(const QRect& screenPixels);

// The primary screen's work area (the screen less the panels and docks that
// reserve an edge; on X11 _NET_WORKAREA), device-independent pixels. The
// whole screen where nothing reserves an edge; empty without a screen.
QRect primaryWorkArea();

// Every screen's work area in twips of the desktop, the primary one first;
// empty without screens.
QList<QRect> screenWorkAreasTwips();

}  // namespace ui
