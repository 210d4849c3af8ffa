// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_subscriber.h"

#include "link_facts.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>

namespace netstat::linux_impl {

namespace {

// As large as the kernel's largest notification datagram, so none is cut.
constexpr std::size_t kLargestDatagram = 32768;
// Notices kept for a consumer that has not looked yet; beyond them it is told
// that some were lost, as when the socket's own queue overruns.
constexpr std::size_t kKeptNotices = 1024;

mnl_socket* openSubscribed()
{
    mnl_socket* socket = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket && mnl_socket_bind(socket, RTMGRP_LINK, MNL_SOCKET_AUTOPID) < 0) {
        mnl_socket_close(socket);
        return nullptr;
    }
    return socket;
}

bool watchReadable(int poll, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event) == 0;
}

LinkNotice noticeOf(LinkNotice::Kind kind) { return {kind, false, 0, {}}; }

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

LinkSubscriber::LinkSubscriber() : socket_(openSubscribed())
{
    if (!socket_)
        return;
    // The consumer's event loop watches one descriptor that wakes it both for
    // what waits on the socket and for what another consumer's drain read.
    wakeup_.poll = epoll_create1(EPOLL_CLOEXEC);
    wakeup_.event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeup_.poll < 0 || wakeup_.event < 0 || !watchReadable(wakeup_.poll, mnl_socket_get_fd(socket_))
        || !watchReadable(wakeup_.poll, wakeup_.event)) {
        closeIfOpen(wakeup_.poll);
        closeIfOpen(wakeup_.event);
        mnl_socket_close(socket_);
        socket_ = nullptr;
        return;
    }
    if (!datagram_.reserve(kLargestDatagram)) {
        closeIfOpen(wakeup_.poll);
        closeIfOpen(wakeup_.event);
        mnl_socket_close(socket_);
        socket_ = nullptr;
    }
}

LinkSubscriber::~LinkSubscriber()
{
    closeIfOpen(wakeup_.poll);
    closeIfOpen(wakeup_.event);
    if (socket_)
        mnl_socket_close(socket_);
}

void LinkSubscriber::record(LinkNotice notice)
{
    ++generation_;
    kept_.push_back(std::move(notice));
    if (kept_.size() > kKeptNotices)
        kept_.pop_front();  // since() now answers a lost notice in its place
}

void LinkSubscriber::drain()
{
    if (!socket_)
        return;
    const std::uint64_t before = generation_;
    for (;;) {
        // libmnl answers a datagram cut by the buffer with ENOSPC.
        const ssize_t got = mnl_socket_recvfrom(socket_, datagram_.data(), datagram_.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // ENOBUFS: the queue overran and notifications were lost. Reading on
            // clears it; whatever was lost may have changed anything.
            if (errno == ENOBUFS || errno == ENOSPC) {
                record(noticeOf(LinkNotice::Kind::Lost));
                continue;
            }
            break;  // EAGAIN: nothing more waits
        }
        if (got == 0)
            break;
        LinkNotifications reply;
        const ReplyStatus status =
            parseLinkNotificationDatagram(std::span(datagram_.data(), static_cast<std::size_t>(got)), reply);
        if (status == ReplyStatus::Failed || status == ReplyStatus::Refused) {
            record(noticeOf(LinkNotice::Kind::Lost));
            continue;
        }
        if (reply.changes.empty())
            record(noticeOf(LinkNotice::Kind::Other));  // counted: a datagram came
        for (LinkChange& change : reply.changes)
            record({LinkNotice::Kind::Link, change.removed, change.link.index, std::move(change.link.name)});
    }
    if (generation_ != before) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeup_.event, &one, sizeof one);
    }
}

std::size_t LinkSubscriber::keptUpTo(std::uint64_t seen) const
{
    const std::uint64_t firstKept = generation_ - kept_.size() + 1;
    return seen < firstKept ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(seen + 1 - firstKept, kept_.size()));
}

std::vector<LinkNotice> LinkSubscriber::since(std::uint64_t seen) const
{
    std::vector<LinkNotice> notices;
    if (seen < generation_ - kept_.size())
        notices.push_back(noticeOf(LinkNotice::Kind::Lost));
    notices.insert(notices.end(), kept_.begin() + static_cast<std::ptrdiff_t>(keptUpTo(seen)), kept_.end());
    return notices;
}

void LinkSubscriber::forget(std::uint64_t seen)
{
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(keptUpTo(seen)));
}

void LinkSubscriber::acknowledge()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeup_.event, &count, sizeof count);
}

}  // namespace netstat::linux_impl
