// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounding_shape.h"

#include "connection.h"

#include <QRegion>

#include <xcb/shape.h>

#include <vector>

namespace wm::x11 {

// Sends a window's bounding shape to the X server, each time as one request that replaces the
// former shape. The native window is looked up anew on every call. Nothing here flushes, so a
// request can wait in xcb's buffer; in CanvasPainter::draw the Canvas::show() that follows sends
// it.
bool setBoundingShape(const QWidget *widget, const QRegion &region)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    // QRegion keeps its rectangles in y-x bands, as the ordering promises.
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(std::size_t(region.rectCount()));
    for (const QRect &r : region)
        rects.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         quint32(rects.size()), rects.data());
    return true;
}

bool setBoundingShape(const QWidget *widget, const std::vector<QRect> &rects)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    std::vector<xcb_rectangle_t> x;
    x.reserve(rects.size());
    for (const QRect &r : rects)
        x.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    // The server is told the order and need not check it, so rects must really be in y-x bands. An
    // empty list is sent too and hides the whole window.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         quint32(x.size()), x.data());
    return true;
}

void clearBoundingShape(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    // Setting the mask to no pixmap removes the shape, whereas an empty rectangle list would hide
    // the window.
    if (c && window != xcb_window_t(XCB_WINDOW_NONE))
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE);
}

unsigned currentWindow(const QWidget *widget)
{
    return connection() ? nativeWindow(widget) : 0;
}

}  // namespace wm::x11
