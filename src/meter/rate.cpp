// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/rate.h"

namespace meter {

namespace {
constexpr double kCounterRange = 4294967296.0;  // 2^32: the record's counters are 32-bit
}

double octetsToShow(const CounterSample& now, double prev, const std::optional<CountOrigin>& origin)
{
    // A failed query leaves the record zeroed: its "count" is no sample at all.
    if (!now.answered)
        return 0.0;
    // Without a previous count of this interface there is nothing to subtract.
    if (!origin || origin->count != prev || origin->ifIndex != now.ifIndex)
        return 0.0;
    double difference = now.count - prev;
    if (difference < 0)
        difference += kCounterRange;
    const std::int64_t elapsedMs = now.sampledAtMs - origin->sampledAtMs;
    if (elapsedMs > kLateTickMs)
        difference = difference * 1000.0 / static_cast<double>(elapsedMs);
    return difference;
}

}  // namespace meter
