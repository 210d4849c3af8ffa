// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the interface table may be out of date, from the helper's link
// notifications (link_subscriber.h).
#pragma once

#include "link_subscriber.h"

#include <cstdint>
#include <map>
#include <string>

namespace netstat::linux_impl {

class LinkWatch {
public:
    // subscriber outlives the watch. Never throws.
    explicit LinkWatch(LinkSubscriber& subscriber);

    // Readable when notifications wait, or another consumer read some since
    // the last takeChanges; -1 when there is no socket.
    int descriptor() const;

    // Reads every waiting notification. Answers true when one of those since
    // the last call (also those another consumer's read took) adds a link
    // known does not hold, removes one it holds or gives one another name
    // (known: index -> name), and when notifications were lost (the socket's
    // queue overran) or a datagram was malformed, since the table may then be
    // out of date as well; false otherwise, also without a socket. Never blocks.
    bool takeChanges(const std::map<std::uint32_t, std::string>& known);

private:
    LinkSubscriber& subscriber_;
    std::uint64_t seen_ = 0;
};

}  // namespace netstat::linux_impl
