// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_change_flag.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>

namespace netstat::linux_impl {

LinkChangeFlag::LinkChangeFlag()
{
    socket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket_ && mnl_socket_bind(socket_, RTMGRP_LINK, MNL_SOCKET_AUTOPID) < 0) {
        mnl_socket_close(socket_);
        socket_ = nullptr;
    }
}

LinkChangeFlag::~LinkChangeFlag()
{
    if (socket_)
        mnl_socket_close(socket_);
}

bool LinkChangeFlag::takeChanged()
{
    if (!socket_)
        return true;
    const int fd = mnl_socket_get_fd(socket_);
    bool changed = false;
    char head[64];  // only counted: a longer datagram is cut and dropped whole
    for (;;) {
        const ssize_t got = ::recv(fd, head, sizeof head, MSG_DONTWAIT | MSG_TRUNC);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // ENOBUFS: notifications were lost, so something changed. Reading on clears it.
        if (got < 0 && errno == ENOBUFS) {
            changed = true;
            continue;
        }
        return changed;  // EAGAIN: nothing more waits
    }
}

}  // namespace netstat::linux_impl
