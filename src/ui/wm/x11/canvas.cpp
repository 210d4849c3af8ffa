// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

#include "connection.h"

#include <QImage>
#include <QRect>
#include <QSysInfo>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace wm::x11 {

namespace {

// Keeps a window's picture in a server pixmap that serves as the window's background. create()
// accepts only a window whose size and pixel layout match, then makes the pixmap and its graphics
// context. upload() changes the pixmap alone; show() clears areas of the window, which makes the
// server repaint them from the pixmap, and flushes. When the window outlives the canvas, detach()
// has to come before destruction, because the destructor only frees the server objects.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// True when pixels of the window's depth and visual are laid out as QImage's
// RGB32 words on this machine: 32 bits each, red in 0xff0000, green 0xff00,
// blue 0xff, in the host's byte order.
bool takesRgb32(xcb_connection_t *c, xcb_window_t window, std::uint8_t depth, unsigned &visual)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool hostLsb = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Pixel words are sent as they lie in memory, so a server with the other byte order would read
    // the channels reversed.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLsb)
        return false;
    bool formatFits = false;
    // A depth says nothing about storage: 24-bit pixels may be packed in 24 or 32 bits, and only
    // 32 matches RGB32.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            formatFits = it.data->bits_per_pixel == 32;
    if (!formatFits)
        return false;
    // This waits for a reply from the server, so it comes after the checks that need only the
    // setup data already held by the client.
    Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!attributes)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual) {
                    // Written before the masks are compared, so visual means something to the
                    // caller only when the result is true.
                    visual = v.data->visual_id;
                    return d.data->depth == depth && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                           && v.data->blue_mask == 0xff;
                }
    return false;
}

}  // namespace

std::unique_ptr<Canvas> Canvas::create(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return nullptr;
    // Qt scales the native window's size from the widget's, each side rounded.
    const qreal scale = widget->devicePixelRatioF();
    const QSize deviceSize = widget->size() * scale;
    Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                             &std::free);
    unsigned visual = 0;
    // The pixmap must match the window exactly, since the server tiles a background that is
    // smaller. A width of 101 at scale 1.25 is expected as 126; any other native size gives null.
    if (!geometry || geometry->width != deviceSize.width() || geometry->height != deviceSize.height()
        || !takesRgb32(c, window, geometry->depth, visual))
        return nullptr;
    std::unique_ptr<Canvas> canvas(new Canvas);
    canvas->window_ = window;
    canvas->size_ = widget->size();
    canvas->deviceSize_ = deviceSize;
    canvas->scale_ = scale;
    canvas->visual_ = visual;
    canvas->depth_ = geometry->depth;
    // xcb counts the limit in units of four bytes: 65535 units are 262140 bytes.
    canvas->maxRequestBytes_ = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    canvas->pixmap_ = xcb_generate_id(c);
    // A background pixmap needs the window's own depth. Its contents are undefined until the first
    // upload.
    xcb_create_pixmap(c, geometry->depth, canvas->pixmap_, window, geometry->width, geometry->height);
    canvas->gc_ = xcb_generate_id(c);
    const std::uint32_t noGraphicsExposures = 0;
    xcb_create_gc(c, canvas->gc_, canvas->pixmap_, XCB_GC_GRAPHICS_EXPOSURES, &noGraphicsExposures);
    const std::uint32_t background = canvas->pixmap_;
    // Changing the background repaints nothing by itself; the picture appears with show() or the
    // next exposure.
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &background);
    return canvas;
}

Canvas::~Canvas()
{
    // The server keeps the pixmap while it is still some window's background.
    if (xcb_connection_t *c = connection()) {
        xcb_free_gc(c, gc_);
        xcb_free_pixmap(c, pixmap_);
    }
}

void Canvas::upload(const QImage &part, const QPoint &at)
{
    xcb_connection_t *c = connection();
    // Clipping to the canvas also keeps the row size below from being zero. For a part placed at x
    // -3, inside starts at 0 and from.x() is 3, so three columns are skipped.
    const QRect inside = QRect(at, part.size()) & QRect(QPoint(), deviceSize_);
    if (!c || inside.isEmpty() || part.format() != QImage::Format_RGB32)
        return;
    const QPoint from = inside.topLeft() - at;
    const std::size_t rowBytes = std::size_t(inside.width()) * 4;
    const std::size_t header = 64;
    // Large parts are split to stay under the request limit, with 64 bytes held back for the
    // header. With 262140 bytes and a width of 1000 pixels, 262076 / 4000 gives 65 rows per
    // request. At least one row keeps the loop moving.
    const int rowsPerRequest = int(std::max<std::size_t>(1, (maxRequestBytes_ - header) / rowBytes));
    for (int y = 0; y < inside.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, inside.height() - y);
        const uchar *first = part.constScanLine(from.y() + y) + from.x() * 4;
        const uchar *data = first;
        if (std::size_t(part.bytesPerLine()) != rowBytes) {  // X takes rows without gaps between them
            rows_.resize(rowBytes * std::size_t(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(rows_.data() + rowBytes * std::size_t(r), first + part.bytesPerLine() * r, rowBytes);
            data = rows_.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, quint16(inside.width()), quint16(rows),
                      qint16(inside.x()), qint16(inside.y() + y), 0, depth_, quint32(rowBytes * std::size_t(rows)),
                      data);
    }
}

void Canvas::show(const std::vector<QRect> &areas)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Empty areas must be skipped: X takes a zero width or height as reaching to the window's
    // edge. The 0 passed to xcb_clear_area asks for no Expose events.
    for (const QRect &area : areas)
        if (!area.isEmpty())
            xcb_clear_area(c, 0, window_, qint16(area.x()), qint16(area.y()), quint16(area.width()),
                           quint16(area.height()));
    // Also sends the uploads and shape requests queued before it.
    xcb_flush(c);
}

void Canvas::setExposures(bool on)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Setting an event mask replaces this client's whole selection, so the current one is read
    // first and only the exposure bit changes.
    Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr), &std::free);
    if (!attributes)
        return;
    const std::uint32_t before = attributes->your_event_mask;
    const std::uint32_t after = on ? before | XCB_EVENT_MASK_EXPOSURE : before & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
    if (after != before)
        xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &after);
}

void Canvas::detach()
{
    if (xcb_connection_t *c = connection()) {
        // With no background the server leaves exposed areas unpainted, so Expose events have to
        // come back on for Qt to paint them.
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXMAP, &none);
        setExposures(true);
    }
}

}  // namespace wm::x11
