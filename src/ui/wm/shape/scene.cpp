// SPDX-License-Identifier: GPL-3.0-or-later
#include "scene.h"

#include "ink.h"
#include "mono_face.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace wm {

namespace {

// A child that Qt draws as its background colour alone: a plain QWidget
// (no paint of its own), filling itself with a solid colour, no children.
bool isPlainFill(const QWidget &widget)
{
    // Comparing meta-objects for identity turns away subclasses that declare their own. Alpha must
    // be 255 because describeWidget takes the colour with rgb(), which drops alpha.
    return widget.metaObject() == &QWidget::staticMetaObject && widget.autoFillBackground()
           && !widget.testAttribute(Qt::WA_StyleSheet) && widget.children().isEmpty()
           && widget.palette().brush(widget.backgroundRole()).style() == Qt::SolidPattern
           && widget.palette().brush(widget.backgroundRole()).color().alpha() == 255;
}

bool describeWidget(const QWidget &widget, const QRect &box, Scene &scene)
{
    // SceneSource is not a QObject, so only dynamic_cast can cross over to it from the widget.
    if (const auto *source = dynamic_cast<const SceneSource *>(&widget))
        return source->describe(scene, box);
    if (widget.metaObject() == &QWidget::staticMetaObject && !widget.autoFillBackground()
        && widget.children().isEmpty())
        return true;  // paints nothing
    if (!isPlainFill(widget))
        return false;
    scene.fill(box, widget.palette().brush(widget.backgroundRole()).color().rgb());
    return true;
}

}  // namespace

void Scene::reset(qreal scale, const QRect &area)
{
    scale_ = scale;
    bounds_ = area;
    area_.assign(1, area);
    items_.clear();
}

void Scene::reset(qreal scale, const std::vector<QRect> &area)
{
    scale_ = scale;
    bounds_ = QRect();
    for (const QRect &rect : area)
        bounds_ |= rect;
    area_ = area;
    items_.clear();
}

bool Scene::wants(const QRect &rect) const
{
    if (!rect.intersects(bounds_))
        return false;
    for (const QRect &part : area_)
        if (rect.intersects(part))
            return true;
    return false;
}

void Scene::fill(const QRect &rect, QRgb colour)
{
    if (rect.intersects(bounds_))
        items_.push_back({SceneItem::Kind::Fill, colour, rect, nullptr, {}, nullptr, 0});
}

void Scene::ink(const Ink &ink, const QPoint &at, const QRect &clip, QRgb colour)
{
    if (!ink.isEmpty() && ink.box.translated(at).intersects(clip & bounds_))
        items_.push_back({SceneItem::Kind::Ink, colour, clip, &ink, at, nullptr, 0});
}

void Scene::glyph(const MonoFace &face, quint32 index, const QPoint &at, const QRect &clip, QRgb colour)
{
    // ink() may leave the item out; comparing sizes keeps face and index from being written onto
    // an earlier item.
    const std::size_t before = items_.size();
    ink(face.glyph(index).ink, at, clip, colour);
    if (items_.size() > before) {
        items_.back().face = &face;
        items_.back().glyph = index;
    }
}

QRect Scene::toDevice(const QRect &logical, qreal scale)
{
    if (scale == 1.0)
        return logical;
    // lround rounds halves away from zero: at scale 1.5, x 1 with width 1 runs from 2 to 3, and
    // its neighbour at x 2 starts at 3.
    const int left = int(std::lround(logical.x() * scale));
    const int top = int(std::lround(logical.y() * scale));
    const int right = int(std::lround((logical.x() + logical.width()) * scale));
    const int bottom = int(std::lround((logical.y() + logical.height()) * scale));
    return QRect(left, top, right - left, bottom - top);
}

bool describeWindow(const QWidget &window, Scene &scene)
{
    const qreal scale = scene.scale();
    if (!describeWidget(window, Scene::toDevice(window.rect(), scale), scene))
        return false;
    for (const QObject *object : window.children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisibleTo(&window))
            continue;
        const QRect box = Scene::toDevice(child->geometry(), scale);
        if (scene.wants(box) && !describeWidget(*child, box, scene))
            return false;
    }
    return true;
}

qreal paintInWindowPixels(QPainter &painter, const QWidget &widget)
{
    const qreal scale = painter.deviceTransform().m11();
    const QPoint at = widget.isWindow() ? QPoint() : widget.mapTo(widget.window(), QPoint());
    // Replaces the world transform. With scale 2 and the widget at x 10, device x 30 becomes 30 /
    // 2 - 10 = 5 in the widget, which lands on device pixel 2 * (10 + 5) = 30.
    painter.setWorldTransform(QTransform(1 / scale, 0, 0, 1 / scale, -at.x(), -at.y()));
    return scale;
}

}  // namespace wm
