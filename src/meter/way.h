// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a meter measures, and one value of a kind for each.
#pragma once

#include <array>
#include <cstddef>

namespace meter {

// Receive (the right, blue column) and send (the left, red one); each has its
// unit, counter, value, bar and previous count.
enum class Way { Receive, Send };
inline constexpr std::array<Way, 2> kWays{Way::Receive, Way::Send};

inline constexpr std::size_t wayIndex(Way way) { return way == Way::Receive ? 0 : 1; }

// One T per way, indexed by the way: receive first.
template <typename T>
struct PerWay {
    std::array<T, 2> items{};
    T& operator[](Way way) { return items[wayIndex(way)]; }
    const T& operator[](Way way) const { return items[wayIndex(way)]; }
};

}  // namespace meter
