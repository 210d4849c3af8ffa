// SPDX-License-Identifier: GPL-3.0-or-later
// A scene painted by the client into an image of the window's device pixels,
// for displays that take a finished picture (a Wayland buffer): the same
// pixels the X server draws from the items, and that Qt renders.
#pragma once

#include <QRect>
#include <QRgb>

#include <vector>

class QImage;

namespace wm {

class Scene;

// Paints scene's items, in order and each opaque, into image (32 bits a
// pixel, device pixels of the window), cut to area (rectangles in y-x bands,
// inside the image). Pixels of area that no item covers are left as they are.
void paintScene(const Scene &scene, const std::vector<QRect> &area, QImage &image);

// Makes every pixel of area whose RGB is exactly key fully transparent and
// every other one opaque: image is then premultiplied ARGB with the key cut.
void keyOut(QImage &image, const std::vector<QRect> &area, QRgb key);

}  // namespace wm
