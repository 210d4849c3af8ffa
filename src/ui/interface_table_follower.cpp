// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_table_follower.h"

#include <QSocketNotifier>

#include <exception>

namespace ui {

namespace {
// A vanished link is looked for again at most this often when nothing tells us.
constexpr std::int64_t kPollReloadMs = 1000;
}  // namespace

InterfaceTableFollower::InterfaceTableFollower(netstat::IpHelper& ipHelper, const meter::MonotonicClock& clock,
                                               std::function<void()> reload, QObject* parent)
    : QObject(parent), ipHelper_(ipHelper), clock_(clock), reload_(std::move(reload))
{
    const int descriptor = ipHelper_.linkChangeDescriptor();
    if (descriptor < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &InterfaceTableFollower::linksChanged);
}

InterfaceTableFollower::~InterfaceTableFollower() = default;

void InterfaceTableFollower::linksChanged()
{
    // State changes of known links (carrier, flags) are read and dropped here.
    if (ipHelper_.takeLinkChanges())
        reloadQuietly();
}

void InterfaceTableFollower::afterTick(const meter::TickResult& result)
{
    if (notifier_ || !result.interfaceGone)
        return;
    const std::int64_t now = clock_.nowMs();
    if (lastPollReloadMs_ && now - *lastPollReloadMs_ < kPollReloadMs)
        return;
    lastPollReloadMs_ = now;
    reloadQuietly();
}

void InterfaceTableFollower::reloadQuietly()
{
    try {
        reload_();
    } catch (const std::exception&) {
        // The table stays as it was; the next change or poll tries again.
    }
}

}  // namespace ui
