// SPDX-License-Identifier: GPL-3.0-or-later
// A window's X bounding shape, set on the application's own xcb connection
// for a window whose picture the server keeps (canvas.h): y-x banded
// rectangles, which the server takes without sorting, and no widget mask for
// Qt to clip against.
#pragma once

#include <vector>

class QRect;
class QRegion;
class QWidget;

namespace wm::x11 {

// Sets the bounding shape (and so the input shape) of the widget's native
// window to region, in the window's pixels; an empty region hides it all.
// False, doing nothing, off X11 or without a native window.
bool setBoundingShape(const QWidget *widget, const QRegion &region);
// The same from rectangles already in y-x bands (device pixels).
bool setBoundingShape(const QWidget *widget, const std::vector<QRect> &rects);

// Removes the shape: the whole window shows again.
void clearBoundingShape(const QWidget *widget);

// The widget's native window now, 0 when none: Qt may re-create a window.
unsigned currentWindow(const QWidget *widget);

}  // namespace wm::x11
