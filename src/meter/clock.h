// SPDX-License-Identifier: GPL-3.0-or-later
// A monotonic clock, injected so that tests control the time between ticks.
#pragma once

#include <cstdint>

namespace meter {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t nowMs() const = 0;
};

// CLOCK_MONOTONIC (std::chrono::steady_clock).
class SteadyClock : public MonotonicClock {
public:
    std::int64_t nowMs() const override;
};

}  // namespace meter
