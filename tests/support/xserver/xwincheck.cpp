// SPDX-License-Identifier: GPL-3.0-or-later
// xwincheck: reads what an X server really does with a window, for test scripts.
//
//   xwincheck shape WINDOW        the bounding shape, one "x y w h" per line
//   xwincheck pixel X Y           the screen's colour at X, Y as RRGGBB
//   xwincheck compare WINDOW [--background RRGGBB] [--in x,y,w,h]... [--out x,y,w,h]...
//                            [--around N]
//       Checks the shape against the screen: a pixel of the window is in the
//       bounding shape exactly when the screen there is not the background;
//       no pixel in the shape is pure black; the input shape covers the same
//       pixels; every --in rectangle (window coordinates) lies wholly in the
//       shape and every --out one wholly outside; with --around, the screen
//       shows the background on every pixel up to N outside the window (where
//       a compositor would draw a shadow). Prints each broken rule and exits
//       1, or exits 0 when all hold.
//   xwincheck background RRGGBB   paints the root that colour in a pixmap that
//       outlives the call, named in _XROOTPMAP_ID: a compositor paints the
//       desktop from that pixmap, not from the root's own background colour.
// WINDOW is a decimal or 0x hexadecimal id (as xdotool and xwininfo print).
// Exit status 2: bad arguments or no X connection.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

struct Rect {
    int x, y, w, h;
};

struct Session {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
};

// A window's pixels as a bitmap of "covered by the shape".
struct Bitmap {
    int w = 0, h = 0;
    std::vector<char> bits;
    Bitmap(int width, int height) : w(width), h(height), bits(std::size_t(width) * height, 0) {}
    char &at(int x, int y) { return bits[std::size_t(y) * w + x]; }
    void fill(const Rect &r)
    {
        for (int y = std::max(0, r.y); y < std::min(h, r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(w, r.x + r.w); ++x)
                at(x, y) = 1;
    }
};

bool parseRect(const char *text, Rect &r)
{
    return std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4 && r.w > 0 && r.h > 0;
}

std::vector<Rect> shapeRects(const Session &s, xcb_window_t window, xcb_shape_kind_t kind)
{
    std::vector<Rect> out;
    auto reply = own(xcb_shape_get_rectangles_reply(s.c, xcb_shape_get_rectangles(s.c, window, kind), nullptr));
    if (!reply)
        return out;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    return out;
}

// Window size and its top-left corner in root coordinates.
bool windowPlace(const Session &s, xcb_window_t window, Rect &place)
{
    auto geometry = own(xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, window), nullptr));
    auto origin = own(xcb_translate_coordinates_reply(s.c, xcb_translate_coordinates(s.c, window, s.root, 0, 0), nullptr));
    if (!geometry || !origin)
        return false;
    place = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    return true;
}

// The screen's pixels over place as 0xRRGGBB, -1 where place leaves the screen.
std::vector<long> screenPixels(const Session &s, const Rect &place)
{
    std::vector<long> pixels(std::size_t(place.w) * place.h, -1);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data;
    const int x0 = std::max(0, place.x), y0 = std::max(0, place.y);
    const int x1 = std::min<int>(screen->width_in_pixels, place.x + place.w);
    const int y1 = std::min<int>(screen->height_in_pixels, place.y + place.h);
    if (x1 <= x0 || y1 <= y0)
        return pixels;
    auto image = own(xcb_get_image_reply(
        s.c, xcb_get_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root, x0, y0, x1 - x0, y1 - y0, ~0u), nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < (x1 - x0) * (y1 - y0) * 4)
        return pixels;
    const std::uint8_t *data = xcb_get_image_data(image.get());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t *p = data + (std::size_t(y - y0) * (x1 - x0) + (x - x0)) * 4;  // B G R X
            pixels[std::size_t(y - place.y) * place.w + (x - place.x)] = long(p[2]) << 16 | p[1] << 8 | p[0];
        }
    return pixels;
}

int compare(const Session &s, xcb_window_t window, int argc, char **argv)
{
    long background = 0x808080;
    int around = 0;
    std::vector<Rect> wantIn, wantOut;
    for (int i = 0; i + 1 < argc; i += 2) {
        Rect r{};
        if (!std::strcmp(argv[i], "--background"))
            background = std::strtol(argv[i + 1], nullptr, 16);
        else if (!std::strcmp(argv[i], "--in") && parseRect(argv[i + 1], r))
            wantIn.push_back(r);
        else if (!std::strcmp(argv[i], "--out") && parseRect(argv[i + 1], r))
            wantOut.push_back(r);
        else if (!std::strcmp(argv[i], "--around") && (around = std::atoi(argv[i + 1])) > 0)
            continue;
        else
            return std::fprintf(stderr, "bad option %s\n", argv[i]), 2;
    }
    // The place, the shapes and the screen are read at one moment: no other
    // client's request runs in between.
    xcb_grab_server(s.c);
    Rect place{};
    if (!windowPlace(s, window, place))
        return std::fprintf(stderr, "no window 0x%x\n", window), 2;
    Bitmap bounding(place.w, place.h), input(place.w, place.h);
    for (const Rect &r : shapeRects(s, window, XCB_SHAPE_SK_BOUNDING))
        bounding.fill(r);
    for (const Rect &r : shapeRects(s, window, XCB_SHAPE_SK_INPUT))
        input.fill(r);
    const std::vector<long> screen = screenPixels(s, place);
    xcb_ungrab_server(s.c);
    xcb_flush(s.c);

    long shown = 0, cut = 0, mismatches = 0, blackShown = 0, inputDiffers = 0;
    for (int y = 0; y < place.h; ++y)
        for (int x = 0; x < place.w; ++x) {
            const long pixel = screen[std::size_t(y) * place.w + x];
            const bool in = bounding.at(x, y);
            (in ? shown : cut)++;
            if (in && !input.at(x, y))  // X takes input only where both shapes cover
                ++inputDiffers;
            if (pixel < 0)
                continue;
            if (in == (pixel == background) && mismatches++ < 5)
                std::printf("pixel %d,%d: %s the shape but the screen shows %06lx\n", x, y, in ? "in" : "out of",
                            pixel);
            if (in && pixel == 0)
                ++blackShown;
        }
    int broken = 0;
    auto check = [&](bool ok, const char *what, long count) {
        if (!ok) {
            std::printf("%s: %ld\n", what, count);
            ++broken;
        }
    };
    check(mismatches == 0, "pixels where the shape and the screen disagree", mismatches);
    check(blackShown == 0, "black pixels left in the shape", blackShown);
    check(inputDiffers == 0, "shape pixels that take no input", inputDiffers);
    check(shown > 0, "the shape is empty", shown);
    if (around > 0) {
        const Rect ring{place.x - around, place.y - around, place.w + 2 * around, place.h + 2 * around};
        const std::vector<long> outside = screenPixels(s, ring);
        long changed = 0;
        for (int y = 0; y < ring.h; ++y)
            for (int x = 0; x < ring.w; ++x) {
                const bool inWindow = x >= around && x < around + place.w && y >= around && y < around + place.h;
                const long pixel = outside[std::size_t(y) * ring.w + x];
                if (!inWindow && pixel >= 0 && pixel != background && changed++ < 5)
                    std::printf("pixel %d,%d outside the window shows %06lx\n", x - around, y - around, pixel);
            }
        check(changed == 0, "pixels around the window that are not the background", changed);
    }
    for (const Rect &r : wantIn)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (x >= 0 && y >= 0 && x < place.w && y < place.h && !bounding.at(x, y))
                    return std::printf("pixel %d,%d of --in %d,%d,%d,%d is cut\n", x, y, r.x, r.y, r.w, r.h), 1;
    for (const Rect &r : wantOut)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (x >= 0 && y >= 0 && x < place.w && y < place.h && bounding.at(x, y))
                    return std::printf("pixel %d,%d of --out %d,%d,%d,%d is shown\n", x, y, r.x, r.y, r.w, r.h), 1;
    std::printf("window %dx%d at %d,%d: %ld pixels shown, %ld cut\n", place.w, place.h, place.x, place.y, shown, cut);
    return broken ? 1 : 0;
}

xcb_atom_t internAtom(const Session &s, const char *name)
{
    auto reply = own(xcb_intern_atom_reply(s.c, xcb_intern_atom(s.c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

int paintBackground(const Session &s, std::uint32_t rgb)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data;
    if (screen->root_depth != 24)
        return std::fprintf(stderr, "the root is not 24 bit deep\n"), 2;
    const xcb_pixmap_t pixmap = xcb_generate_id(s.c);
    xcb_create_pixmap(s.c, screen->root_depth, pixmap, s.root, screen->width_in_pixels, screen->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(s.c);
    xcb_create_gc(s.c, gc, pixmap, XCB_GC_FOREGROUND, &rgb);  // TrueColor 24 bit: the pixel is RRGGBB
    const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(s.c, pixmap, gc, 1, &all);
    xcb_free_gc(s.c, gc);
    xcb_change_window_attributes(s.c, s.root, XCB_CW_BACK_PIXMAP, &pixmap);
    for (const char *name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        xcb_change_property(s.c, XCB_PROP_MODE_REPLACE, s.root, internAtom(s, name), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_delete_property(s.c, s.root, internAtom(s, "_XSETROOT_ID"));
    xcb_clear_area(s.c, 0, s.root, 0, 0, 0, 0);
    xcb_set_close_down_mode(s.c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);  // the pixmap stays after we leave
    // A round trip: xcb_disconnect drops what is not yet sent.
    std::free(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return std::fprintf(stderr, "usage: xwincheck shape|pixel|compare|background ...\n"), 2;
    Session s;
    s.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(s.c))
        return std::fprintf(stderr, "cannot open the display\n"), 2;
    s.root = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data->root;
    const std::string command = argv[1];
    int status = 2;
    if (command == "pixel" && argc == 4) {
        const Rect point{std::atoi(argv[2]), std::atoi(argv[3]), 1, 1};
        const long pixel = screenPixels(s, point)[0];
        status = pixel < 0 ? 1 : (std::printf("%06lx\n", pixel), 0);
    } else if (command == "background") {
        status = paintBackground(s, std::uint32_t(std::strtoul(argv[2], nullptr, 16)));
    } else {
        const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
        if (command == "shape") {
            for (const Rect &r : shapeRects(s, window, XCB_SHAPE_SK_BOUNDING))
                std::printf("%d %d %d %d\n", r.x, r.y, r.w, r.h);
            status = 0;
        } else if (command == "compare") {
            status = compare(s, window, argc - 3, argv + 3);
        }
    }
    xcb_disconnect(s.c);
    return status;
}
