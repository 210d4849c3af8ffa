// SPDX-License-Identifier: GPL-3.0-or-later
#include "scene_painter.h"

#include "canvas.h"
#include "connection.h"
#include "ink.h"
#include "mono_face.h"
#include "scene.h"

#include <xcb/render.h>

#include <cstdlib>
#include <cstring>

namespace wm::x11 {

namespace {

// Turns the items of a scene into RENDER requests on one picture that wraps the canvas's pixmap.
// create() checks extension, version and formats up front, so draw() can send its requests without
// asking anything back. draw() gathers neighbouring items that share their attributes into runs
// and walks them in scene order, because later items paint over earlier ones. Solid pictures,
// glyph sets and uploaded glyphs are made on first use and kept until the painter is destroyed.
// Nothing here flushes the connection.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_render_color_t renderColour(QRgb colour)
{
    // RENDER channels have 16 bits; times 257 repeats the byte, so 0x80 becomes 0x8080 and 0xff
    // becomes 0xffff. The colour's own alpha is dropped: everything is opaque.
    return {quint16(qRed(colour) * 257), quint16(qGreen(colour) * 257), quint16(qBlue(colour) * 257), 0xffff};
}

xcb_rectangle_t xRect(const QRect &r)
{
    // X rectangles are 16 bits wide, so positions must lie within -32768 to 32767 or they wrap.
    return {qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())};
}

// The formats of the canvas's visual and of 1-bit glyphs; 0 when missing.
void findFormats(xcb_connection_t *c, unsigned visual, unsigned &canvasFormat, unsigned &a1Format)
{
    Owned<xcb_render_query_pict_formats_reply_t> reply(
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr), &std::free);
    // The outputs stay as the caller set them, and create() starts both at 0 to recognise a
    // missing format.
    if (!reply)
        return;
    for (auto f = xcb_render_query_pict_formats_formats_iterator(reply.get()); f.rem;
         xcb_render_pictforminfo_next(&f)) {
        const xcb_render_directformat_t &d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 1 && d.alpha_mask == 1
            && d.red_mask == 0 && d.green_mask == 0 && d.blue_mask == 0)
            a1Format = f.data->id;
    }
    for (auto s = xcb_render_query_pict_formats_screens_iterator(reply.get()); s.rem; xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    canvasFormat = v.data->format;
}

}  // namespace

std::unique_ptr<ScenePainter> ScenePainter::create(const Canvas &canvas)
{
    xcb_connection_t *c = connection();
    if (!c)
        return nullptr;
    // Must come before the first RENDER request: xcb shuts down a connection on which a missing
    // extension is used, and this one is Qt's as well.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_render_id);
    if (!extension || !extension->present)
        return nullptr;
    Owned<xcb_render_query_version_reply_t> version(
        xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr), &std::free);
    // Refuses 0.9 and lets 0.10, 0.11 and any 1.x through.
    if (!version || (version->major_version == 0 && version->minor_version < 10))
        return nullptr;  // solid fills came with 0.10
    unsigned canvasFormat = 0, a1Format = 0;
    findFormats(c, canvas.visual(), canvasFormat, a1Format);
    if (!canvasFormat || !a1Format)
        return nullptr;
    std::unique_ptr<ScenePainter> painter(new ScenePainter);
    painter->a1Format_ = a1Format;
    painter->lsbFirst_ = xcb_get_setup(c)->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    painter->picture_ = xcb_generate_id(c);
    xcb_render_create_picture(c, painter->picture_, canvas.pixmap(), canvasFormat, 0, nullptr);
    return painter;
}

ScenePainter::~ScenePainter()
{
    xcb_connection_t *c = connection();
    // Without a connection there is nothing to free by hand; the server drops a client's resources
    // when its connection closes.
    if (!c)
        return;
    for (const auto &[colour, picture] : solids_)
        xcb_render_free_picture(c, picture);
    for (const auto &[face, set] : glyphSets_)
        xcb_render_free_glyph_set(c, set.id);
    xcb_render_free_picture(c, picture_);
}

unsigned ScenePainter::solid(QRgb colour)
{
    // Makes the key independent of alpha, so 0x00ff0000 and 0xffff0000 share one picture.
    colour |= 0xff000000;
    auto found = solids_.find(colour);
    if (found != solids_.end())
        return found->second;
    xcb_connection_t *c = connection();
    const unsigned picture = xcb_generate_id(c);
    xcb_render_create_solid_fill(c, picture, renderColour(colour));
    return solids_.emplace(colour, picture).first->second;
}

ScenePainter::GlyphSet &ScenePainter::glyphSet(quint32 face)
{
    // Glyph indices count within a face, so each face needs a set of its own; in a shared one,
    // index 5 of two faces would collide.
    auto found = glyphSets_.find(face);
    if (found != glyphSets_.end())
        return found->second;
    xcb_connection_t *c = connection();
    GlyphSet set;
    set.id = xcb_generate_id(c);
    xcb_render_create_glyph_set(c, set.id, a1Format_);
    return glyphSets_.emplace(face, std::move(set)).first->second;
}

void ScenePainter::clipTo(const std::vector<QRect> &rects)
{
    std::vector<xcb_rectangle_t> x;
    x.reserve(rects.size());
    for (const QRect &r : rects)
        x.push_back(xRect(r));
    // Replaces the previous clip instead of narrowing it. An empty list cuts away everything.
    xcb_render_set_picture_clip_rectangles(connection(), picture_, 0, 0, quint32(x.size()), x.data());
}

void ScenePainter::draw(const Scene &scene, const std::vector<QRect> &area)
{
    if (!connection() || area.empty())
        return;
    clipTo(area);
    const std::vector<SceneItem> &items = scene.items();
    for (std::size_t i = 0; i < items.size();) {
        const SceneItem &item = items[i];
        i = item.kind == SceneItem::Kind::Fill || !item.face ? fillRun(items, i) : textRun(items, i, area);
    }
}

// Consecutive fills (and fixed inks) of one colour: one request, their
// order among themselves does not matter.
std::size_t ScenePainter::fillRun(const std::vector<SceneItem> &items, std::size_t first)
{
    const QRgb colour = items[first].colour;
    rects_.clear();
    std::size_t next = first;
    for (; next < items.size() && (items[next].kind == SceneItem::Kind::Fill || !items[next].face)
           && items[next].colour == colour;
         ++next) {
        const SceneItem &fill = items[next];
        if (fill.kind == SceneItem::Kind::Fill) {
            rects_.push_back(xRect(fill.rect));
            continue;
        }
        for (const QRect &r : fill.ink->rects)
            if (const QRect placed = r.translated(fill.at) & fill.rect; !placed.isEmpty())
                rects_.push_back(xRect(placed));
    }
    if (!rects_.empty())
        xcb_render_fill_rectangles(connection(), XCB_RENDER_PICT_OP_SRC, picture_, renderColour(colour),
                                   quint32(rects_.size()), rects_.data());
    return next;
}

// A text: consecutive glyphs of one face, colour and box, composited in one
// request once the server has every glyph.
std::size_t ScenePainter::textRun(const std::vector<SceneItem> &items, std::size_t first,
                                  const std::vector<QRect> &area)
{
    const SceneItem &text = items[first];
    GlyphSet &set = glyphSet(text.face->id());
    std::size_t next = first;
    bool overflows = false;
    for (; next < items.size() && items[next].face == text.face && items[next].colour == text.colour
           && items[next].rect == text.rect;
         ++next) {
        const SceneItem &glyph = items[next];
        overflows = overflows || !text.rect.contains(glyph.ink->box.translated(glyph.at));
        upload(set, glyph.glyph, *glyph.ink);
    }
    placeGlyphs(items, first, next);
    if (overflows) {  // the text is wider than its box: cut to the box as well
        clip_.clear();
        for (const QRect &r : area)
            if (const QRect cut = r & text.rect; !cut.isEmpty())
                clip_.push_back(cut);
        clipTo(clip_);
    }
    xcb_render_composite_glyphs_32(connection(), XCB_RENDER_PICT_OP_OVER, solid(text.colour), picture_, 0, set.id, 0,
                                   0, quint32(request_.size()), request_.data());
    if (overflows)
        clipTo(area);
    return next;
}

// Sends a glyph's 1-bit image the first time the set meets it: rows padded
// to 32 bits, in the server's bit order.
void ScenePainter::upload(GlyphSet &set, quint32 glyph, const Ink &ink)
{
    if (glyph < set.uploaded.size() && set.uploaded[glyph])
        return;
    const int stride = (ink.box.width() + 31) / 32 * 4;
    request_.assign(std::size_t(stride) * std::size_t(ink.box.height()), 0);
    for (int row = 0; row < ink.box.height(); ++row)
        for (int k = ink.rowStart[std::size_t(row)]; k < ink.rowStart[std::size_t(row) + 1]; ++k)
            for (int x = ink.runs[std::size_t(k)].begin; x < ink.runs[std::size_t(k)].end; ++x) {
                const int bit = x - ink.box.left();
                request_[std::size_t(row * stride + bit / 8)] |=
                    std::uint8_t(lsbFirst_ ? 1u << (bit % 8) : 0x80u >> (bit % 8));
            }
    const xcb_render_glyphinfo_t info{quint16(ink.box.width()), quint16(ink.box.height()), qint16(-ink.box.left()),
                                      qint16(-ink.box.top()), 0, 0};
    const std::uint32_t id = glyph;
    xcb_render_add_glyphs(connection(), set.id, 1, &id, &info, quint32(request_.size()), request_.data());
    if (set.uploaded.size() <= glyph)
        set.uploaded.resize(std::size_t(glyph) + 1);
    set.uploaded[glyph] = true;
}

// The glyph elements of items [first, next) in request_: one per glyph, each
// placed from the one before (the glyphs advance by nothing themselves),
// starting from the picture's origin.
void ScenePainter::placeGlyphs(const std::vector<SceneItem> &items, std::size_t first, std::size_t next)
{
    request_.clear();
    QPoint pen;
    for (std::size_t k = first; k < next; ++k) {
        struct {
            std::uint8_t count;
            std::uint8_t pad[3];
            qint16 dx;
            qint16 dy;
            std::uint32_t glyph;
        } element{1, {0, 0, 0}, qint16(items[k].at.x() - pen.x()), qint16(items[k].at.y() - pen.y()),
                  items[k].glyph};
        static_assert(sizeof(element) == 12);
        const auto *bytes = reinterpret_cast<const unsigned char *>(&element);
        request_.insert(request_.end(), bytes, bytes + sizeof(element));
        pen = items[k].at;
    }
}

}  // namespace wm::x11
