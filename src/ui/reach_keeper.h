// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the meter strip within the user's reach while the screens change: a
// monitor unplugged, a resolution lowered, a panel that grows. The rule is
// start-up's (strip_placement.h): a strip whose orange corner or both caption
// tiles are off every work area comes back whole onto the nearest one, and a
// strip that is still whole does not move. Only the window moves; the file
// keeps its value until the next save, which writes where the strip stands.
#pragma once

#include <QObject>
#include <QPointer>

class Form1;
class QScreen;

namespace ui {

// Moves meter back within reach when it is not; true when it moved it. A
// strip the window manager was left to place is not touched.
bool bringWithinReach(Form1& meter);

class ReachKeeper : public QObject {
    Q_OBJECT
public:
    // Watches the screens for meter, whose child it becomes.
    explicit ReachKeeper(Form1& meter);

private:
    void watch(QScreen* screen);
    void screensChanged();

    QPointer<Form1> meter_;
    bool pending_ = false;  // a check is queued: a change comes in bursts (screens, then their areas)
};

}  // namespace ui
