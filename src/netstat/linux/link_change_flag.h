// SPDX-License-Identifier: GPL-3.0-or-later
// Whether any link changed since the last look, from the helper's link
// notifications (link_subscriber.h): only their generation is compared. A
// fact kept from an earlier query stays good while no notification came;
// counters changing send none.
#pragma once

#include "link_subscriber.h"

#include <cstdint>

namespace netstat::linux_impl {

class LinkChangeFlag {
public:
    // subscriber outlives the flag. Never throws.
    explicit LinkChangeFlag(LinkSubscriber& subscriber);

    // Reads every waiting notification without blocking. True when one came
    // since the last look (also one another consumer's read took), when some
    // were lost (the queue overran), or when there is no socket.
    bool takeChanged();

private:
    LinkSubscriber& subscriber_;
    std::uint64_t seen_ = 0;
};

}  // namespace netstat::linux_impl
