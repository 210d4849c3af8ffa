// A window's X bounding shape, set on the application's own xcb connection.
//
// QWidget::setMask would do the same, but Qt then clips every flush of the
// window to the mask and sends one image request per rectangle of it: for a
// strip of small text, hundreds of requests a second to the X server. Set
// here, Qt flushes what it painted and the server does the clipping.
#pragma once

#include <QRegion>

class QWidget;

namespace wm::x11 {

// Sets the bounding shape (and so the input shape) of the widget's native
// window to region, in the window's pixels; an empty region hides it all.
// Returns the window shaped, or 0, doing nothing, off X11, without a native
// window, or when the window is scaled (logical and device pixels differ).
unsigned setBoundingShape(const QWidget *widget, const QRegion &region);

// Removes the shape set on window (as returned above) when it is still the
// widget's native window; the whole window shows again.
void clearBoundingShape(const QWidget *widget, unsigned window);

// The widget's native window now, 0 when none: Qt may re-create a window,
// and a new window has no shape.
unsigned currentWindow(const QWidget *widget);

// Stops treating window as shaped (it was destroyed or cleared).
void forgetShape(unsigned window);

}  // namespace wm::x11
