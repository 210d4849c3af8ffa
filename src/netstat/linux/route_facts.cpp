// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_facts.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

namespace netstat::linux_impl {

namespace {

// A next hop the kernel cannot send through carries no traffic.
constexpr unsigned kUnusableHop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// One way out of a route. An outputIndex of 0 means no interface was given, and readRouteMessage
// skips such a hop. The gateway keeps the byte order the kernel sent.
struct NextHop {
    std::uint32_t outputIndex = 0;
    unsigned flags = 0;
    bool haveGateway = false;
    std::uint32_t gateway = 0;  // IPv4 only
};

// Gathers one message's attributes before the route is judged, since they may come in any order.
// Once hops is set it replaces single, even when the list is empty.
struct RouteAttributes {
    std::uint32_t table = 0;
    std::uint32_t metric = 0;
    NextHop single;                            // RTA_OIF and RTA_GATEWAY of the route itself
    std::optional<std::vector<NextHop>> hops;  // RTA_MULTIPATH
};

bool readU32(const nlattr* attribute, std::uint32_t& out)
{
    // Must come first: mnl_attr_get_u32 reads four bytes whatever the attribute's length.
    if (mnl_attr_validate(attribute, MNL_TYPE_U32) < 0)
        return false;
    out = mnl_attr_get_u32(attribute);
    return true;
}

// RTA_GATEWAY: 4 bytes for IPv4, 16 for IPv6 (only whether it is there counts).
bool readGateway(const nlattr* attribute, std::uint8_t family, NextHop& hop)
{
    const std::size_t size = family == AF_INET ? 4 : 16;
    // Refuses a payload too short for the family, so the copy below stays inside the attribute.
    if (mnl_attr_validate2(attribute, MNL_TYPE_BINARY, size) < 0)
        return false;
    if (family == AF_INET)
        std::memcpy(&hop.gateway, mnl_attr_get_payload(attribute), sizeof hop.gateway);
    hop.haveGateway = true;
    return true;
}

// RTA_MULTIPATH: rtnexthop records, each followed by its own attributes.
bool readHops(const nlattr* attribute, std::uint8_t family, std::vector<NextHop>& hops)
{
    const auto* at = static_cast<const std::uint8_t*>(mnl_attr_get_payload(attribute));
    std::size_t left = mnl_attr_get_payload_len(attribute);
    while (left >= sizeof(rtnexthop)) {
        rtnexthop header;
        std::memcpy(&header, at, sizeof header);
        // rtnh_len covers the hop's header and its attributes, so it bounds the inner walk too.
        if (header.rtnh_len < sizeof header || header.rtnh_len > left)
            return false;
        NextHop hop;
        // The kernel's index is signed; zero or a negative value becomes 0, the mark for a hop to
        // skip.
        hop.outputIndex = header.rtnh_ifindex > 0 ? static_cast<std::uint32_t>(header.rtnh_ifindex) : 0;
        hop.flags = header.rtnh_flags;
        // The hop's attributes, walked like a message's (aligned copies, bounds checked).
        std::size_t inner = RTNH_ALIGN(sizeof header);
        // An IPv4 hop with a gateway has rtnh_len 16: the 8-byte header, then an 8-byte attribute.
        // inner goes from 8 to 16 and the loop ends.
        while (inner + sizeof(nlattr) <= header.rtnh_len) {
            nlattr innerHeader;
            std::memcpy(&innerHeader, at + inner, sizeof innerHeader);
            // The lower bound keeps inner moving forward and the size subtraction below from
            // wrapping.
            if (innerHeader.nla_len < sizeof innerHeader || inner + innerHeader.nla_len > header.rtnh_len)
                return false;
            // The mask drops the flag bits that share the field with the type.
            if ((innerHeader.nla_type & NLA_TYPE_MASK) == RTA_GATEWAY) {
                const std::size_t size = family == AF_INET ? 4 : 16;
                if (innerHeader.nla_len - sizeof innerHeader != size)
                    return false;
                if (family == AF_INET)
                    std::memcpy(&hop.gateway, at + inner + sizeof innerHeader, sizeof hop.gateway);
                hop.haveGateway = true;
            }
            inner += NLA_ALIGN(innerHeader.nla_len);
        }
        hops.push_back(hop);
        const std::size_t step = RTNH_ALIGN(header.rtnh_len);
        // The last hop may lack its padding, so step can exceed left; returning here keeps left
        // from wrapping. Two 16-byte hops take left from 32 to 16, and the second returns.
        if (step >= left)
            return true;
        at += step;
        left -= step;
    }
    // Only an empty payload gets here with 0 left; anything else is a cut record.
    return left == 0;
}

bool readRouteAttribute(const nlattr* attribute, std::uint8_t family, RouteAttributes& route)
{
    // Types beyond those these headers know are skipped, so a newer kernel's attributes do not
    // fail the route.
    if (mnl_attr_type_valid(attribute, RTA_MAX) < 0)
        return true;
    switch (mnl_attr_get_type(attribute)) {
    case RTA_TABLE:
        return readU32(attribute, route.table);
    case RTA_OIF:
        return readU32(attribute, route.single.outputIndex);
    case RTA_PRIORITY:
        return readU32(attribute, route.metric);
    case RTA_GATEWAY:
        return readGateway(attribute, family, route.single);
    case RTA_MULTIPATH:
        if (mnl_attr_validate(attribute, MNL_TYPE_BINARY) < 0)
            return false;
        // A fresh list, so a repeated attribute replaces the earlier hops instead of adding to
        // them.
        route.hops.emplace();
        return readHops(attribute, family, *route.hops);
    default:
        return true;
    }
}

// Answers true without adding anything when a route is sound but not wanted; false makes
// runDatagram give up the datagram as Failed.
bool readRouteMessage(const nlmsghdr* message, RouteReply& reply)
{
    if (message->nlmsg_type != RTM_NEWROUTE || mnl_nlmsg_get_payload_len(message) < sizeof(rtmsg))
        return false;
    rtmsg header;
    std::memcpy(&header, mnl_nlmsg_get_payload(message), sizeof header);
    if (header.rtm_family != AF_INET && header.rtm_family != AF_INET6)
        return true;

    RouteAttributes route;
    route.table = header.rtm_table;  // RTA_TABLE, when present, holds the full id
    route.single.flags = header.rtm_flags;
    if (!forEachAttribute(message, sizeof(rtmsg), [&](const nlattr* attribute) {
            return readRouteAttribute(attribute, header.rtm_family, route);
        }))
        return false;
    // Tested after the attributes, because RTA_TABLE may have replaced the table. A destination
    // length of 0 matches every address, which makes this a default route.
    if (route.table != RT_TABLE_MAIN || header.rtm_dst_len != 0 || header.rtm_type != RTN_UNICAST)
        return true;
    const std::vector<NextHop> hops = route.hops ? *route.hops : std::vector<NextHop>{route.single};
    for (const NextHop& hop : hops) {
        if (hop.outputIndex == 0)
            continue;
        // defaults takes IPv4 gateways even from a dead hop, while exits takes usable hops of both
        // families, with or without a gateway. A dead IPv4 hop with a gateway thus lands in
        // defaults alone, and a live one without a gateway in exits alone.
        if (header.rtm_family == AF_INET && hop.haveGateway)
            reply.defaults.push_back({hop.outputIndex, hop.gateway, route.metric});
        if ((hop.flags & kUnusableHop) == 0)
            reply.exits.push_back({header.rtm_family, hop.outputIndex, route.metric});
    }
    return true;
}

}  // namespace

// Entries are appended, so passing the same reply for each datagram collects a whole dump. After a
// failure it still holds the routes read before it.
ReplyStatus parseRouteDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                               std::uint32_t portid, RouteReply& reply)
{
    return runDatagram(datagram, seq, portid, reply,
                       [&](const nlmsghdr* message) { return readRouteMessage(message, reply); });
}

}  // namespace netstat::linux_impl
