// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter_mouse.h"

namespace ui {

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return kLeftButton;
    case Qt::RightButton:
        return kRightButton;
    case Qt::MiddleButton:
        return kMiddleButton;
    default:
        return 0;
    }
}

int buttonSum(Qt::MouseButtons buttons)
{
    int sum = 0;
    // Each code is a separate power of two, so a sum stands for exactly one set of buttons: left
    // and middle held give 1 + 4 = 5.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons.testFlag(b))
            sum += buttonCode(b);
    return sum;
}

QPointF dragTarget(const QPointF& windowTwips, const QPointF& pointerTwips, float dragX, float dragY)
{
    // With the window at x 3000, a press at 200 and the pointer now at 260, dx is 60 and the
    // window goes to 3060. The casts come before the arithmetic, so no double-precision remainder
    // carries into the result.
    const float dx = static_cast<float>(pointerTwips.x()) - dragX;
    const float dy = static_cast<float>(pointerTwips.y()) - dragY;
    const float left = static_cast<float>(windowTwips.x()) + dx;
    const float top = static_cast<float>(windowTwips.y()) + dy;
    return QPointF(left, top);
}

}  // namespace ui
