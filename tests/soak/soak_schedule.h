// SPDX-License-Identifier: GPL-3.0-or-later
// What the world does to a soak before each tick: wraps, vanished interfaces,
// unit and adapter choices, adapters unplugged and replaced, refreshes and
// applies, on one fixed schedule that both soaks share.
#pragma once

#include "meter/display.h"
#include "soak_network.h"

#include <QString>

#include <functional>
#include <string>

namespace soak {

inline constexpr int kTicks = 100'000;
// One whole round of the schedule, so that every path has run once.
inline constexpr int kWarmUpTicks = 10'000;

// How one soak carries out the schedule's events; each is called before the
// tick it is due at, in this order, then extra, then the network advances.
struct SoakActions {
    std::function<void(int round)> chooseUnits;  // a new round of units every 97 ticks
    std::function<void(int n)> chooseAdapter;    // the n-th entry (modulo the list)
    std::function<void()> refresh;               // the adapter list read again
    std::function<void()> apply;
    std::function<void(int tick)> extra;         // the soak's own events, if any
};

// Runs the events due before tick on network, whose watched link is watched.
void happenBefore(int tick, SoakNetwork& network, const std::string& watched, const SoakActions& actions);

// Empty when a value text has one of the display rule's shapes and its bar
// stands on the strip's floor within its height, else what is wrong.
QString unsoundValue(const QString& text, const meter::Bar& bar);

// Checks, as a QtTest check, that the resident set grew less than allowed since
// baseline (taken after the warm-up); says so and checks nothing under
// AddressSanitizer.
void verifyFlatMemory(long long baseline);

}  // namespace soak
