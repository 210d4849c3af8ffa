// SPDX-License-Identifier: GPL-3.0-or-later
// The rtnetlink exchanges the queries make, over one socket.
#pragma once

#include "address_facts.h"
#include "link_facts.h"
#include "netlink_socket.h"
#include "route_facts.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace netstat::linux_impl {

// Every link of the namespace (one RTM_GETLINK dump); nullopt when the
// exchange fails in any way.
std::optional<std::vector<LinkFacts>> dumpLinks(NetlinkSocket& socket);

// One link by index (one RTM_GETLINK request, no dump). nullopt when the
// exchange fails; kernelError then holds the kernel's errno (ENODEV for an
// unknown index), or 0 when the reply was unusable or missing.
std::optional<LinkFacts> queryLink(NetlinkSocket& socket, std::uint32_t index, int& kernelError);

// One link's counters alone (one RTM_GETSTATS request for the 64-bit link
// counters): far less work for the kernel than queryLink. nullopt when the
// exchange fails; kernelError as for queryLink (ENODEV for an unknown index;
// EOPNOTSUPP or EINVAL from a kernel without the request).
std::optional<LinkCounters> queryLinkCounters(NetlinkSocket& socket, std::uint32_t index, int& kernelError);

// Every IPv4 address (one RTM_GETADDR dump), in the kernel's order.
std::optional<std::vector<AddressFacts>> dumpAddresses(NetlinkSocket& socket);

// The main table's default routes, IPv4 and IPv6 (one RTM_GETROUTE dump of
// every family): the IPv4 gateways and the links default routes leave by.
struct DefaultRoutes {
    std::vector<DefaultRoute> gateways;
    std::vector<DefaultExit> exits;
};
std::optional<DefaultRoutes> dumpDefaultRoutes(NetlinkSocket& socket);

}  // namespace netstat::linux_impl
