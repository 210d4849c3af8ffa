// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_watch.h"

#include "link_facts.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>

namespace netstat::linux_impl {

namespace {

// As large as the kernel's largest notification datagram, so none is cut.
constexpr std::size_t kLargestDatagram = 32768;

bool changesTable(const LinkChange& change, const std::map<std::uint32_t, std::string>& known)
{
    const auto found = known.find(change.link.index);
    if (change.removed)
        return found != known.end();
    return found == known.end() || found->second != change.link.name;
}

}  // namespace

mnl_socket* openLinkNotifications()
{
    mnl_socket* socket = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket && mnl_socket_bind(socket, RTMGRP_LINK, MNL_SOCKET_AUTOPID) < 0) {
        mnl_socket_close(socket);
        return nullptr;
    }
    return socket;
}

LinkWatch::LinkWatch() : socket_(openLinkNotifications())
{
    if (socket_)
        datagram_.resize(kLargestDatagram);
}

LinkWatch::~LinkWatch()
{
    if (socket_)
        mnl_socket_close(socket_);
}

int LinkWatch::descriptor() const { return socket_ ? mnl_socket_get_fd(socket_) : -1; }

bool LinkWatch::takeChanges(const std::map<std::uint32_t, std::string>& known)
{
    if (!socket_)
        return false;
    bool changed = false;
    for (;;) {
        // libmnl answers a datagram cut by the buffer with ENOSPC.
        const ssize_t got = mnl_socket_recvfrom(socket_, datagram_.data(), datagram_.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // ENOBUFS: the queue overran and notifications were lost. Reading on
            // clears it; whatever was lost may have changed the table.
            if (errno == ENOBUFS || errno == ENOSPC) {
                changed = true;
                continue;
            }
            return changed;  // EAGAIN: nothing more waits
        }
        if (got == 0)
            return changed;
        LinkNotifications reply;
        const ReplyStatus status =
            parseLinkNotificationDatagram(std::span(datagram_.data(), static_cast<std::size_t>(got)), reply);
        if (status == ReplyStatus::Failed || status == ReplyStatus::Refused) {
            changed = true;
            continue;
        }
        for (const LinkChange& change : reply.changes)
            changed = changed || changesTable(change, known);
    }
}

}  // namespace netstat::linux_impl
