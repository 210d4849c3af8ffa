// SPDX-License-Identifier: GPL-3.0-or-later
// The octet difference a tick shows, with the cases a plain subtraction gets
// wrong: a first count, a 32-bit counter that wrapped, an interface that is
// gone or another one than before, a late tick.
#pragma once

#include <cstdint>
#include <optional>

namespace meter {

// A tick further than this after the one that sampled the previous count is
// late: its difference is spread over the real elapsed time.
inline constexpr std::int64_t kLateTickMs = 1500;

// The sample a previous count was read from.
struct CountOrigin {
    double count = 0;
    std::uint32_t ifIndex = 0;
    std::int64_t sampledAtMs = 0;
};

// One direction's counter as sampled in this tick.
struct CounterSample {
    double count = 0;           // the counter text read back
    bool answered = false;      // GetIfEntry answered NO_ERROR
    std::uint32_t ifIndex = 0;  // the interface asked for
    std::int64_t sampledAtMs = 0;
};

// The octets to show for one second, before the unit division. Never fails,
// never negative:
// - an interface that did not answer shows 0;
// - a count with no previous count of the same interface (the first after
//   start, the first after another adapter was chosen or a link came back
//   with a new index) is only a baseline: it shows 0, not the whole counter
//   or the difference to another interface's count;
// - a lower count from the same interface as the previous one is a wrap,
//   counted modulo 2^32;
// - a late tick divides by the real elapsed seconds; an on-time tick keeps
//   the exact difference.
// origin counts only when it recorded exactly prev; the caller keeps the new
// count as the previous one whenever the interface answered.
double octetsToShow(const CounterSample& now, double prev, const std::optional<CountOrigin>& origin);

}  // namespace meter
