// SPDX-License-Identifier: GPL-3.0-or-later
#include "netlink_socket.h"

#include <libmnl/libmnl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <ctime>

namespace netstat::linux_impl {

namespace {

// The kernel answers route queries at once; this only bounds a lost reply so
// that the interface thread never hangs on it.
constexpr suseconds_t receiveTimeoutMicros = 500'000;
constexpr std::size_t kLargestDatagram = 32768;

}  // namespace

NetlinkSocket::NetlinkSocket()
{
    seq_ = static_cast<std::uint32_t>(std::time(nullptr));
    open();
}

NetlinkSocket::~NetlinkSocket() { close(); }

void NetlinkSocket::open()
{
    socket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    if (!socket_)
        return;
    const timeval timeout{0, receiveTimeoutMicros};
    if (setsockopt(mnl_socket_get_fd(socket_), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) < 0
        || mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        close();
        return;
    }
    portid_ = mnl_socket_get_portid(socket_);
}

void NetlinkSocket::close()
{
    if (socket_)
        mnl_socket_close(socket_);
    socket_ = nullptr;
    portid_ = 0;
}

ReplyStatus NetlinkSocket::exchange(const nlmsghdr* request, const DatagramParser& parse)
{
    if (!socket_)
        open();
    if (!socket_)
        return ReplyStatus::Failed;

    ReplyStatus status = ReplyStatus::Failed;
    // The kernel packs a dump into datagrams as large as our reads (up to
    // 32 KiB), and one link with many attributes can outgrow a page: read
    // with the largest size it uses, so no single message is ever cut.
    if (datagram_.reserve(std::max<std::size_t>(MNL_SOCKET_BUFFER_SIZE, kLargestDatagram))
        && mnl_socket_sendto(socket_, request, request->nlmsg_len) >= 0) {
        const bool dump = (request->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
        do {
            // libmnl refuses a datagram cut by the buffer (MSG_TRUNC) with ENOSPC.
            const ssize_t got = mnl_socket_recvfrom(socket_, datagram_.data(), datagram_.size());
            if (got <= 0) {
                status = ReplyStatus::Failed;
                break;
            }
            status = parse(std::span(datagram_.data(), static_cast<std::size_t>(got)),
                           request->nlmsg_seq, portid_);
            if (!dump && status == ReplyStatus::More)
                status = ReplyStatus::Done;
        } while (status == ReplyStatus::More);
    }
    if (status == ReplyStatus::Failed) {
        close();
        open();
    }
    return status;
}

}  // namespace netstat::linux_impl
