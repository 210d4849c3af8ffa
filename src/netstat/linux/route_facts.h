// IPv4 default routes of the main table, from an RTM_GETROUTE dump.
#pragma once

#include "netlink_reply.h"

#include <cstdint>
#include <span>
#include <vector>

namespace netstat::linux_impl {

struct DefaultRoute {
    std::uint32_t outputIndex = 0;  // interface
    std::uint32_t gateway = 0;      // IPv4, network byte order
    std::uint32_t metric = 0;       // RTA_PRIORITY, 0 when absent
};

struct RouteReply : ReplyContext {
    std::vector<DefaultRoute> defaults;
};

// Parses one datagram of an AF_INET RTM_GETROUTE dump, as runDatagram answers,
// keeping only unicast default routes of the main table that name a gateway and
// an output interface. A message other than RTM_NEWROUTE or a known attribute
// of the wrong size makes it Failed.
ReplyStatus parseRouteDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                               std::uint32_t portid, RouteReply& reply);

}  // namespace netstat::linux_impl
