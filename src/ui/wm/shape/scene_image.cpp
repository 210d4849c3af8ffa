// SPDX-License-Identifier: GPL-3.0-or-later
#include "scene_image.h"

#include "ink.h"
#include "scene.h"

#include <QImage>

#include <algorithm>

namespace wm {

namespace {

void fillRect(QImage &image, const QRect &rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(row + rect.left(), row + rect.right() + 1, colour);
    }
}

void fillCut(QImage &image, const QRect &rect, const std::vector<QRect> &area, QRgb colour)
{
    for (const QRect &part : area)
        if (const QRect cut = rect & part; !cut.isEmpty())
            fillRect(image, cut, colour);
}

}  // namespace

void paintScene(const Scene &scene, const std::vector<QRect> &area, QImage &image)
{
    const QRect bounds = image.rect();
    std::vector<QRect> inside;
    inside.reserve(area.size());
    for (const QRect &rect : area)
        if (const QRect cut = rect & bounds; !cut.isEmpty())
            inside.push_back(cut);
    for (const SceneItem &item : scene.items()) {
        const QRgb colour = item.colour | 0xff000000u;
        if (item.kind == SceneItem::Kind::Fill) {
            fillCut(image, item.rect, inside, colour);
            continue;
        }
        for (const QRect &rect : item.ink->rects)
            fillCut(image, rect.translated(item.at) & item.rect, inside, colour);
    }
}

void keyOut(QImage &image, const std::vector<QRect> &area, QRgb key)
{
    key &= 0xffffffu;
    const QRect bounds = image.rect();
    for (const QRect &rect : area) {
        const QRect cut = rect & bounds;
        for (int y = cut.top(); y <= cut.bottom(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = cut.left(); x <= cut.right(); ++x)
                row[x] = (row[x] & 0xffffffu) == key ? 0u : row[x] | 0xff000000u;
        }
    }
}

}  // namespace wm
