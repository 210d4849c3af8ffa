// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_window.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace wm {

// Has Qt paint the window's background and children into image in one call, ignoring the window's
// mask.
void renderWindow(QWidget *window, QImage &image, const QRegion &area)
{
    window->render(&image, QPoint(), area, QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
}

}  // namespace wm
