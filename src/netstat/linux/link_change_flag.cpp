// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_change_flag.h"

#include "link_watch.h"

#include <libmnl/libmnl.h>
#include <sys/socket.h>

#include <cerrno>

namespace netstat::linux_impl {

LinkChangeFlag::LinkChangeFlag() : socket_(openLinkNotifications()) {}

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
