// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted network that changes under the meter for as long as a soak runs:
// counters that advance by uneven amounts and wrap, interfaces that vanish for a
// few ticks, adapters that come and go between refreshes.
#pragma once

#include "scripted_ip_helper.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace soak {

struct Link {
    std::uint32_t index = 0;
    std::string name;
    std::uint32_t inOctets = 0;
    std::uint32_t outOctets = 0;
    int goneTicks = 0;  // > 0 while the link does not answer
};

class SoakNetwork {
public:
    explicit SoakNetwork(testsupport::ScriptedIpHelper& ip);

    // One second of traffic on every link that answers; the scripted answers follow.
    void advance();
    // The link answers none of the next ticks ticks, keeping its counters.
    void vanish(const std::string& name, int ticks);
    // Puts the link's counters just below the 32-bit limit, so the next tick wraps.
    void nearWrap(const std::string& name);
    // Replaces the set of adapters (besides loopback) by count new links with new
    // indices, as after unplugging and plugging; count 0 leaves only loopback.
    void replaceAdapters(int count);
    // Scripts what the next GetIfTableInfo and GetAdaptInfo get: the current links,
    // or ERROR_NO_DATA for the chain when there is no adapter.
    void scriptRefresh();

    bool answers(const std::string& name) const;
    const std::vector<Link>& links() const { return links_; }

private:
    void publish(const Link& link);

    testsupport::ScriptedIpHelper& ip_;
    std::vector<Link> links_;
    std::uint32_t nextIndex_ = 2;
    int generation_ = 0;
    std::minstd_rand random_{20260101};
};

}  // namespace soak
