// SPDX-License-Identifier: GPL-3.0-or-later
// A window's pixels as the colour key judges them.
#pragma once

class QImage;
class QRegion;
class QWidget;

namespace wm {

// Renders area of window (all of it when empty) into image, the area's
// bounding top-left at image's origin, one image pixel per logical pixel.
// Parts the shape cut last time are drawn too, or they could never come back.
void renderWindow(QWidget *window, QImage &image, const QRegion &area);

}  // namespace wm
