// SPDX-License-Identifier: GPL-3.0-or-later
#include "reach_keeper.h"

#include "form1.h"
#include "startup_services.h"
#include "strip_placement.h"
#include "window_manager.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

bool bringWithinReach(Form1& meter)
{
    if (!meter.hasRequestedPlace())
        return false;
    const QPoint place = meter.positionTwips().toPoint();
    const QPoint reachable = placeWithinReach(place, screenWorkAreasTwips());
    if (reachable == place)
        return false;
    meter.placeAt(reachable);
    return true;
}

ReachKeeper::ReachKeeper(Form1& meter) : QObject(&meter), meter_(&meter)
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ReachKeeper::screensChanged);
    connect(&wm::ScreenNotifier::instance(), &wm::ScreenNotifier::changed, this, &ReachKeeper::screensChanged);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void ReachKeeper::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ReachKeeper::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ReachKeeper::screensChanged);
}

void ReachKeeper::screensChanged()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] {
            pending_ = false;
            if (meter_ && meter_->isVisible())
                bringWithinReach(*meter_);
        },
        Qt::QueuedConnection);
}

}  // namespace ui
