// SPDX-License-Identifier: GPL-3.0-or-later
// Default routes of the main table, from an RTM_GETROUTE dump: the IPv4
// gateways the details show, and the links default routes leave by, which put
// the adapter list in order.
#pragma once

#include "netlink_reply.h"

#include <cstdint>
#include <span>
#include <vector>

namespace netstat::linux_impl {

// An IPv4 default route with a gateway.
struct DefaultRoute {
    std::uint32_t outputIndex = 0;  // interface
    std::uint32_t gateway = 0;      // IPv4, network byte order
    std::uint32_t metric = 0;       // RTA_PRIORITY, 0 when absent
};

// A link a usable default route (IPv4 or IPv6, gateway or not) leaves by.
struct DefaultExit {
    std::uint8_t family = 0;  // AF_INET or AF_INET6
    std::uint32_t outputIndex = 0;
    std::uint32_t metric = 0;
};

struct RouteReply : ReplyContext {
    std::vector<DefaultRoute> defaults;
    std::vector<DefaultExit> exits;
};

// Parses one datagram of an RTM_GETROUTE dump (any family), as runDatagram
// answers. Only unicast routes of the main table with prefix length 0 count, so
// split routes such as a VPN's 0.0.0.0/1 and routes of other tables are none.
// A route with several next hops counts once per hop, with the route's metric.
// defaults gets the IPv4 hops that name a gateway and an output interface;
// exits gets every IPv4 and IPv6 hop with an output interface that the kernel
// marks neither dead nor without carrier. A message other than RTM_NEWROUTE, a
// known attribute of the wrong size (a gateway of 4 bytes for IPv4, 16 for
// IPv6) or a malformed next-hop list makes it Failed; other families are skipped.
ReplyStatus parseRouteDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                               std::uint32_t portid, RouteReply& reply);

}  // namespace netstat::linux_impl
