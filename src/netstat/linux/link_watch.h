// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's link notifications (rtnetlink group RTNLGRP_LINK) on a socket of
// their own, kept open for the helper's life and read without blocking. The
// kernel sends them when a link appears, goes or changes its state, name or
// settings; counters changing send nothing, so a quiet machine stays quiet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct mnl_socket;

namespace netstat::linux_impl {

// A non-blocking socket subscribed to the kernel's link notifications, or
// null when the kernel refuses to open, subscribe or bind it.
mnl_socket* openLinkNotifications();

class LinkWatch {
public:
    // Opens, subscribes and binds. Never throws; descriptor() is -1 when the
    // kernel refuses any of it.
    LinkWatch();
    ~LinkWatch();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    // Readable when notifications wait; -1 when there is no socket.
    int descriptor() const;

    // Reads every waiting notification. Answers true when one of them adds a
    // link known does not hold, removes one it holds or gives one another name
    // (known: index -> name), and when notifications were lost (the socket's
    // queue overran) or a datagram was malformed, since the table may then be
    // out of date as well; false otherwise, also without a socket. Never blocks.
    bool takeChanges(const std::map<std::uint32_t, std::string>& known);

private:
    mnl_socket* socket_ = nullptr;
    std::vector<std::uint8_t> datagram_;
};

}  // namespace netstat::linux_impl
