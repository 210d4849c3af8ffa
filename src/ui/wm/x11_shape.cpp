#include "x11_shape.h"

#include "x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QWidget>

#include <xcb/shape.h>

#include <vector>

namespace wm::x11 {

namespace {

// Where each shaped window has visible pixels: the bounding rectangle of its shape.
QHash<xcb_window_t, QRect> &shapedWindows()
{
    static QHash<xcb_window_t, QRect> windows;
    return windows;
}

// A shape that grows exposes its new pixels one small rectangle each (and a
// reparenting window manager that copies the shape to its frame exposes them
// again). Qt would flush each one with an image request of its own; widened to
// the window's visible area they merge into one. Flushing more of Qt's own
// picture than was exposed is always correct.
class ExposeWidening : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_EXPOSE)
            return false;
        auto *expose = reinterpret_cast<xcb_expose_event_t *>(event);
        const auto found = shapedWindows().constFind(expose->window);
        if (found == shapedWindows().constEnd())
            return false;
        const QRect widened = QRect(expose->x, expose->y, expose->width, expose->height) | *found;
        expose->x = quint16(widened.x());
        expose->y = quint16(widened.y());
        expose->width = quint16(widened.width());
        expose->height = quint16(widened.height());
        return false;
    }
};

void watchExposures()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    static ExposeWidening filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

}  // namespace

unsigned setBoundingShape(const QWidget *widget, const QRegion &region)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE) || widget->devicePixelRatioF() != 1.0)
        return 0;
    // QRegion keeps its rectangles in y-x bands, which spares the server a sort.
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(std::size_t(region.rectCount()));
    for (const QRect &r : region)
        rects.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         quint32(rects.size()), rects.data());
    watchExposures();
    shapedWindows().insert(window, region.boundingRect());
    return window;
}

void clearBoundingShape(const QWidget *widget, unsigned window)
{
    forgetShape(window);
    xcb_connection_t *c = connection();
    if (c && window && window == nativeWindow(widget))
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE);
}

unsigned currentWindow(const QWidget *widget)
{
    return connection() ? nativeWindow(widget) : 0;
}

void forgetShape(unsigned window)
{
    shapedWindows().remove(window);
}

}  // namespace wm::x11
