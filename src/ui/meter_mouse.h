// SPDX-License-Identifier: GPL-3.0-or-later
// The meter window's mouse arithmetic: button codes and the drag.
#pragma once

#include <QPointF>
#include <Qt>

namespace ui {

inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// 1 left, 2 right, 4 middle; 0 for any other button.
int buttonCode(Qt::MouseButton button);
// The buttons held as the sum of the codes above (other buttons add nothing).
int buttonSum(Qt::MouseButtons buttons);

// Where a drag moves the window, in twips of the screen: the window's position
// plus the pointer's offset from the press point (both in the window's own
// twips), each difference and sum rounded to single precision.
QPointF dragTarget(const QPointF& windowTwips, const QPointF& pointerTwips, float dragX, float dragY);

}  // namespace ui
