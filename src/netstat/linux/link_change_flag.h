// SPDX-License-Identifier: GPL-3.0-or-later
// Whether any link changed since the last look: the kernel's link
// notifications (rtnetlink group RTNLGRP_LINK) on a socket of their own, only
// counted, never parsed. A fact kept from an earlier query stays good while
// no notification came; counters changing send none.
#pragma once

struct mnl_socket;

namespace netstat::linux_impl {

class LinkChangeFlag {
public:
    // Opens, subscribes and binds. Never throws; without a socket (the kernel
    // refused any of it) every look answers that something changed.
    LinkChangeFlag();
    ~LinkChangeFlag();
    LinkChangeFlag(const LinkChangeFlag&) = delete;
    LinkChangeFlag& operator=(const LinkChangeFlag&) = delete;

    // Reads every waiting notification without blocking. True when one came,
    // when some were lost (the queue overran), or when there is no socket.
    bool takeChanged();

private:
    mnl_socket* socket_ = nullptr;
};

}  // namespace netstat::linux_impl
