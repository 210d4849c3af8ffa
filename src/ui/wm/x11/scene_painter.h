// SPDX-License-Identifier: GPL-3.0-or-later
// Draws a scene (shape/scene.h) into a canvas with the X server's RENDER
// extension: fills as FillRectangles, a fixed ink as its rectangles, and
// glyphs with CompositeGlyphs from a glyph set per face, each glyph uploaded
// once as the 1-bit image of its ink. Nothing is rendered on the client.
#pragma once

#include <QRect>
#include <QRgb>

#include <xcb/xproto.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace wm {
struct Ink;
class Scene;
struct SceneItem;
}

namespace wm::x11 {

class Canvas;

class ScenePainter {
public:
    // A painter for canvas; null when the server has no RENDER 0.10 (solid
    // fills) or none of its formats fits the canvas or 1-bit glyphs.
    static std::unique_ptr<ScenePainter> create(const Canvas &canvas);
    ~ScenePainter();
    ScenePainter(const ScenePainter &) = delete;
    ScenePainter &operator=(const ScenePainter &) = delete;

    // Draws scene's items, in order, cut to area (device pixels; y-x banded
    // rectangles), into the canvas. Sends no reply-bearing request.
    void draw(const Scene &scene, const std::vector<QRect> &area);

private:
    struct GlyphSet {
        unsigned id = 0;
        std::vector<bool> uploaded;  // by glyph index
    };
    ScenePainter() = default;
    unsigned solid(QRgb colour);
    GlyphSet &glyphSet(quint32 face);
    void clipTo(const std::vector<QRect> &rects);
    // Each draws the run of items that starts at first and returns where the next run starts.
    std::size_t fillRun(const std::vector<SceneItem> &items, std::size_t first);
    std::size_t textRun(const std::vector<SceneItem> &items, std::size_t first, const std::vector<QRect> &area);
    void upload(GlyphSet &set, quint32 glyph, const Ink &ink);
    void placeGlyphs(const std::vector<SceneItem> &items, std::size_t first, std::size_t next);

    unsigned picture_ = 0;
    unsigned a1Format_ = 0;
    bool lsbFirst_ = true;  // the server's bit order for 1-bit images
    std::unordered_map<QRgb, unsigned> solids_;
    std::unordered_map<quint32, GlyphSet> glyphSets_;
    std::vector<QRect> clip_;            // scratch: the area cut to one text's box
    std::vector<unsigned char> request_;  // scratch: glyph commands, glyph images
    std::vector<xcb_rectangle_t> rects_;  // scratch: one colour's fills
};

}  // namespace wm::x11
