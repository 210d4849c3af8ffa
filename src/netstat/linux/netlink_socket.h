// SPDX-License-Identifier: GPL-3.0-or-later
// One rtnetlink socket, opened through libmnl and kept for the process's life.
#pragma once

#include "datagram_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct mnl_socket;
struct nlmsghdr;

namespace netstat::linux_impl {

// How one reply datagram (or a whole exchange) ended.
enum class ReplyStatus {
    More,    // a dump part; more datagrams follow
    Done,    // the reply is complete
    Refused,  // the kernel answered with an error (the reply itself was sound)
    Failed,   // malformed, truncated, interrupted or foreign; or no reply at all
};

// Parses one reply datagram; seq and portid are those of the request.
using DatagramParser =
    std::function<ReplyStatus(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                              std::uint32_t portid)>;

class NetlinkSocket {
public:
    // Opens and binds a NETLINK_ROUTE socket. Never throws; where the kernel
    // refuses the socket, exchange tries again and answers Failed meanwhile.
    NetlinkSocket();
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    // A fresh sequence number for the next request.
    std::uint32_t nextSeq() { return ++seq_; }

    // Sends request (its nlmsg_seq already set) and hands every reply datagram to
    // parse until it answers anything but More. Answers Failed as well when the
    // socket is closed, sending fails, or a receive fails, times out or comes
    // truncated. A single-message request (no dump) ends after one datagram.
    // After a failure the socket is reopened, so no stale reply can follow.
    ReplyStatus exchange(const nlmsghdr* request, const DatagramParser& parse);

private:
    void open();
    void close();

    mnl_socket* socket_ = nullptr;
    DatagramBuffer datagram_;  // reused: the per-second query allocates nothing here
    std::uint32_t portid_ = 0;
    std::uint32_t seq_ = 0;
};

}  // namespace netstat::linux_impl
