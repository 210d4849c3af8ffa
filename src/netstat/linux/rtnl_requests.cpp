// SPDX-License-Identifier: GPL-3.0-or-later
#include "rtnl_requests.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>

namespace netstat::linux_impl {

namespace {

// Room for a header and the largest fixed request header below.
struct RequestBuffer {
    // The request is written through an nlmsghdr pointer, so the bytes need that type's alignment.
    alignas(nlmsghdr) std::array<std::uint8_t, 128> bytes{};
};

// Lays a netlink header and, behind it, a zeroed Header of the caller's type into buffer. Both
// returned pointers point into buffer, so it must outlive the exchange. Callers set only the
// header fields they need; the rest stay 0.
template <typename Header>
nlmsghdr* putRequest(RequestBuffer& buffer, NetlinkSocket& socket, std::uint16_t type,
                     std::uint16_t flags, Header*& header)
{
    nlmsghdr* message = mnl_nlmsg_put_header(buffer.bytes.data());
    message->nlmsg_type = type;
    message->nlmsg_flags = NLM_F_REQUEST | flags;
    message->nlmsg_seq = socket.nextSeq();
    header = static_cast<Header*>(mnl_nlmsg_put_extra_header(message, sizeof(Header)));
    return message;
}

// Also serves the single requests without NLM_F_DUMP. Each datagram goes to parse, which gathers
// its facts in reply; any status but Done gives false, and reply may then be partly filled.
template <typename Reply, typename Parse>
bool runDump(NetlinkSocket& socket, const nlmsghdr* request, Reply& reply, Parse parse)
{
    const ReplyStatus status = socket.exchange(
        request, [&](std::span<const std::uint8_t> datagram, std::uint32_t seq, std::uint32_t portid) {
            return parse(datagram, seq, portid, reply);
        });
    return status == ReplyStatus::Done;
}

}  // namespace

std::optional<std::vector<LinkFacts>> dumpLinks(NetlinkSocket& socket)
{
    RequestBuffer buffer;
    ifinfomsg* header = nullptr;
    const nlmsghdr* request = putRequest(buffer, socket, RTM_GETLINK, NLM_F_DUMP, header);
    header->ifi_family = AF_UNSPEC;
    LinkReply reply;
    if (!runDump(socket, request, reply, parseLinkDatagram))
        return std::nullopt;
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(reply.links);
}

std::optional<LinkFacts> queryLink(NetlinkSocket& socket, std::uint32_t index, int& kernelError)
{
    RequestBuffer buffer;
    ifinfomsg* header = nullptr;
    const nlmsghdr* request = putRequest(buffer, socket, RTM_GETLINK, 0, header);
    header->ifi_family = AF_UNSPEC;
    header->ifi_index = static_cast<int>(index);
    LinkReply reply;
    const bool done = runDump(socket, request, reply, parseLinkDatagram);
    // Copied out before the checks below, so the caller gets the kernel's errno on the failure
    // path too.
    kernelError = reply.kernelError;
    // Done alone does not prove that the wanted link came: an empty list would make front()
    // undefined, and a reply for another index must not pass as this one.
    if (!done || reply.links.size() != 1 || reply.links.front().index != index)
        return std::nullopt;
    return std::move(reply.links.front());
}

std::optional<LinkCounters> queryLinkCounters(NetlinkSocket& socket, std::uint32_t index, int& kernelError)
{
    RequestBuffer buffer;
    if_stats_msg* header = nullptr;
    const nlmsghdr* request = putRequest(buffer, socket, RTM_GETSTATS, 0, header);
    header->family = AF_UNSPEC;
    header->ifindex = index;
    // Limits the answer to the 64-bit link counters, so the kernel gathers no other statistics.
    header->filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    StatsReply reply;
    // The parser sees nothing of the request itself, so the wanted index travels in reply and must
    // be set before the exchange.
    reply.index = index;
    const bool done = runDump(socket, request, reply, parseStatsDatagram);
    kernelError = reply.kernelError;
    if (!done || !reply.counters)
        return std::nullopt;
    return reply.counters;
}

std::optional<std::vector<AddressFacts>> dumpAddresses(NetlinkSocket& socket)
{
    RequestBuffer buffer;
    ifaddrmsg* header = nullptr;
    const nlmsghdr* request = putRequest(buffer, socket, RTM_GETADDR, NLM_F_DUMP, header);
    // Restricts the dump to IPv4 addresses.
    header->ifa_family = AF_INET;
    AddressReply reply;
    if (!runDump(socket, request, reply, parseAddressDatagram))
        return std::nullopt;
    return std::move(reply.addresses);
}

std::optional<DefaultRoutes> dumpDefaultRoutes(NetlinkSocket& socket)
{
    RequestBuffer buffer;
    rtmsg* header = nullptr;
    const nlmsghdr* request = putRequest(buffer, socket, RTM_GETROUTE, NLM_F_DUMP, header);
    // One dump over all families fills both lists: defaults with IPv4 gateways, exits with IPv4
    // and IPv6 links.
    header->rtm_family = AF_UNSPEC;
    RouteReply reply;
    if (!runDump(socket, request, reply, parseRouteDatagram))
        return std::nullopt;
    return DefaultRoutes{std::move(reply.defaults), std::move(reply.exits)};
}

}  // namespace netstat::linux_impl
