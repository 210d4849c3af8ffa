// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's link notifications (rtnetlink group RTNLGRP_LINK) on the one
// socket of the helper, kept open for its life and read without blocking. The
// kernel sends them when a link appears, goes or changes its state, name or
// settings; counters changing send nothing, so a quiet machine stays quiet.
//
// Several consumers share it: whichever looks first reads the socket dry, and
// every notification read bumps a generation. Each consumer remembers the
// generation it last saw, so none misses what another one's read took.
#pragma once

#include "datagram_buffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct mnl_socket;

namespace netstat::linux_impl {

// One notification as the table's consumer needs it.
struct LinkNotice {
    enum class Kind {
        Link,   // RTM_NEWLINK (new or changed) or RTM_DELLINK of one link
        Lost,   // notifications were lost (the socket's queue overran, or more
                // came than are kept for a consumer that has not looked) or a
                // datagram was malformed: anything may have changed
        Other,  // a sound datagram without a link message
    };
    Kind kind = Kind::Other;
    bool removed = false;  // of a Link: RTM_DELLINK
    std::uint32_t index = 0;
    std::string name;
};

class LinkSubscriber {
public:
    // Opens, subscribes and binds. Never throws; isOpen() is false when the
    // kernel refuses any of it (or no descriptor is left for the wake-up).
    LinkSubscriber();
    ~LinkSubscriber();
    LinkSubscriber(const LinkSubscriber&) = delete;
    LinkSubscriber& operator=(const LinkSubscriber&) = delete;

    bool isOpen() const { return socket_ != nullptr; }

    // Readable while notifications wait on the socket, or while some that a
    // drain read have not been acknowledged; -1 when not open. The same for
    // the object's life.
    int descriptor() const { return wakeup_.poll; }

    // Reads every waiting datagram without blocking. Every notification in
    // them, every overrun and every malformed datagram bumps the generation
    // by one; a datagram of no notification at all bumps it once too. Does
    // nothing when not open.
    void drain();
    std::uint64_t generation() const { return generation_; }

    // The notices after generation seen, oldest first. A lost notice stands
    // first when some of them are no longer kept (forgotten, or dropped
    // beyond what is kept for a consumer that has not looked).
    std::vector<LinkNotice> since(std::uint64_t seen) const;
    // Keeps no notice of generation seen or older from now on.
    void forget(std::uint64_t seen);
    // Quiets the descriptor until the next drain reads something.
    void acknowledge();

private:
    void record(LinkNotice notice);
    // How many of kept_, from the front, are of generation seen or older.
    std::size_t keptUpTo(std::uint64_t seen) const;

    struct Wakeup {
        int poll = -1;   // epoll: the socket and the event below
        int event = -1;  // eventfd, set by a drain that read something
    };

    mnl_socket* socket_ = nullptr;
    Wakeup wakeup_;
    DatagramBuffer datagram_;
    std::uint64_t generation_ = 0;
    std::deque<LinkNotice> kept_;  // the last kept_.size() generations, oldest first
};

}  // namespace netstat::linux_impl
