// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's load handler: the start-up sequence, and what the user gets
// when it stops early.
#include "fiftable.h"

#include "form1.h"
#include "reach_keeper.h"
#include "startup_services.h"
#include "strip_placement.h"

#include <QMessageBox>

#include <exception>

using namespace ui;

namespace {

// The default place stands on the primary screen's work area, so that a
// panel at the bottom does not cover the caption tiles and the corner.
void placeMeterByDefault(Form1& meter) { meter.placeAt(defaultMeterPosition(primaryWorkArea())); }

// Shows the strip, first moving it back within reach when the place it was
// given is not (a monitor gone, a smaller screen, a hand-edited file), and
// keeps it so while the screens change (reach_keeper.h).
void showMeterWithinReach(Form1& meter)
{
    bringWithinReach(meter);
    meter.showMeter();
    if (!meter.findChild<ReachKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new ReachKeeper(meter);
}

// Why the dialog opened by itself, and what the user can do about it. Lines
// end where a reader pauses: Japanese has no spaces for the box to wrap at.
QString earlyStopNotice(int step)
{
    switch (step) {
    case 3:
        return QStringLiteral(u"設定ファイル config.ini を読み込めませんでした。\n"
                              u"受信と送信の単位を選んで「設定」を押すと、\n"
                              u"ファイルを書き直します。");
    case 5:
        return QStringLiteral(u"設定ファイル config.ini の単位が\n"
                              u"B、KB、MB のどれでもありません。\n"
                              u"受信と送信の単位を選んで「設定」を押してください。");
    default:
        return QStringLiteral(u"アダプタ情報を読み込めませんでした。\n"
                              u"「更新」を押すと読み込み直します。");
    }
}

}  // namespace

fIfTable::Startup fIfTable::Load()
{
    // A lock that cannot be made at all must not keep the meter from running.
    if (lock_.acquire(places_.lockPath) == InstanceLock::Outcome::HeldElsewhere)
        return Startup::OtherInstance;
    int step = 2;
    try {
        runStartupSteps(step);
        stoppedAt_ = 0;
        return Startup::Running;
    } catch (const std::exception&) {
        stoppedAt_ = step;
    }
    recoverFromEarlyStop(step);
    return Startup::StoppedEarly;
}

void fIfTable::runStartupSteps(int& step)
{
    step = 2;
    if (configFileExists(places_.configDirectory)) {
        step = 3;
        form1_->FileRead();
    } else {
        step = 4;
        state_.getUnit = QStringLiteral("KB");
        state_.sendUnit = QStringLiteral("KB");
        placeMeterByDefault(*form1_);
    }
    step = 5;
    Combo1->setText(state_.getUnit);
    Combo2->setText(state_.sendUnit);
    step = 6;
    GetAdaptInfo();
    step = 7;
    GetIfTableInfo();
    step = 8;
    hide();
    step = 9;
    showMeterWithinReach(*form1_);
}

// Left as the sequence stands, the program would run with no window and no way
// to end it. So the user gets the strip (its menu exits) and the dialog with
// the adapters loaded, to choose the units and apply. Nothing is written: the
// file changes only when the user applies or exits.
void fIfTable::recoverFromEarlyStop(int step)
{
    if (step < 7) {
        try {
            if (step < 6)
                GetAdaptInfo();
            GetIfTableInfo();
        } catch (const std::exception&) {
            // The dialog shows what the load got; its refresh button tries again.
        }
    }
    if (!form1_->isLoaded())
        placeMeterByDefault(*form1_);
    showMeterWithinReach(*form1_);
    show();
    raise();
    activateWindow();
    // Not modal: the dialog behind it is where the user mends the settings.
    auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velkaro"), earlyStopNotice(step),
                                   QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("startupNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setModal(false);
    notice->show();
}
