// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the dialog's interface table in step with the machine's links, so that
// the tick's row search by name finds a link that was made again (a VPN
// reconnect, a replugged dongle) under its new index. Quiet by design: no
// message, and the adapter list, its choice and the detail boxes stay as they
// were loaded; only the table the counters are looked up in follows.
#pragma once

#include "meter/clock.h"
#include "meter/tick.h"
#include "netstat/ip_helper.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace ui {

class InterfaceTableFollower : public QObject {
    Q_OBJECT
public:
    // reload loads the table again; a failure it throws is caught and dropped
    // (the table stays as it was). With the helper's link-change notifier the
    // table is reloaded as soon as a link appears, goes or is renamed; without
    // one, after a tick that found the watched interface gone, at most once a
    // second. ipHelper and clock outlive the follower.
    InterfaceTableFollower(netstat::IpHelper& ipHelper, const meter::MonotonicClock& clock,
                           std::function<void()> reload, QObject* parent = nullptr);
    ~InterfaceTableFollower() override;

    // Whether the helper offers a notifier (then afterTick never reloads).
    bool notifies() const { return notifier_ != nullptr; }
    // Called with every tick's result.
    void afterTick(const meter::TickResult& result);

private:
    void linksChanged();
    void reloadQuietly();

    netstat::IpHelper& ipHelper_;
    const meter::MonotonicClock& clock_;
    std::function<void()> reload_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<std::int64_t> lastPollReloadMs_;
};

}  // namespace ui
