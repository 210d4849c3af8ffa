// SPDX-License-Identifier: GPL-3.0-or-later
// What a window shows, as items the X server can draw itself: filled
// rectangles, glyphs of monochrome faces and fixed ink, in painting order,
// in device pixels of the window. Widgets that can say what they show
// implement SceneSource; a window made only of those (and of plain filled
// widgets) is drawn without Qt, and its shape is put together from the
// items, exactly as Qt would paint them (shape/color_key_rows.h).
#pragma once

#include <QRect>
#include <QRgb>

#include <vector>

class QPainter;
class QWidget;

namespace wm {

struct Ink;
class MonoFace;

struct SceneItem {
    enum class Kind : quint8 { Fill, Ink };
    Kind kind = Kind::Fill;
    QRgb colour = 0;
    QRect rect;                      // Fill: the rectangle; Ink: the clip
    const Ink *ink = nullptr;        // Ink: its pixels at at
    QPoint at;
    const MonoFace *face = nullptr;  // when the ink is a glyph of face
    quint32 glyph = 0;
};

class Scene {
public:
    // Starts a scene of area (device pixels of the window) at scale device
    // pixels per logical pixel; items outside area may be left out.
    void reset(qreal scale, const QRect &area);
    // The same for an area of several rectangles (what a tick changed):
    // items are left out by the area's bounds, widgets between its
    // rectangles are not described at all (describeWindow).
    void reset(qreal scale, const std::vector<QRect> &area);
    qreal scale() const { return scale_; }
    // Whether rect meets one of the area's rectangles.
    bool wants(const QRect &rect) const;

    void fill(const QRect &rect, QRgb colour);
    void ink(const Ink &ink, const QPoint &at, const QRect &clip, QRgb colour);
    void glyph(const MonoFace &face, quint32 index, const QPoint &at, const QRect &clip, QRgb colour);

    const std::vector<SceneItem> &items() const { return items_; }

    // A rectangle of logical pixels in device pixels at scale: its edges are
    // rounded, so rectangles that share an edge share it in device pixels.
    static QRect toDevice(const QRect &logical, qreal scale);

private:
    qreal scale_ = 1;
    QRect bounds_;             // the area's bounding rectangle
    std::vector<QRect> area_;
    std::vector<SceneItem> items_;
};

class SceneSource {
public:
    // Adds what the widget paints to scene; box is the widget's rectangle in
    // device pixels of its window. False when it cannot be said in items
    // (Qt must render the widget then).
    virtual bool describe(Scene &scene, const QRect &box) const = 0;

protected:
    ~SceneSource() = default;
};

// Fills scene with what window shows in its area: the window itself,
// then its visible children in stacking order. False, with the scene
// unfinished, when some part is not a SceneSource nor a plain widget
// filling its rectangle (the caller renders with Qt then).
bool describeWindow(const QWidget &window, Scene &scene);

// Sets painter (on widget, a child of a window or the window itself) to
// draw in device pixels of the window, and returns the scale: a painter's
// device may be scaled (a screen's pixel ratio) or not (a plain image).
qreal paintInWindowPixels(QPainter &painter, const QWidget &widget);

}  // namespace wm
