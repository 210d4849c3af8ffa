#include "route_facts.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace netstat::linux_impl {

namespace {

struct RouteAttributes {
    std::uint32_t table = 0;
    std::uint32_t outputIndex = 0;
    std::uint32_t gateway = 0;
    std::uint32_t metric = 0;
    bool haveGateway = false;
};

bool readU32(const nlattr* attribute, std::uint32_t& out)
{
    if (mnl_attr_validate(attribute, MNL_TYPE_U32) < 0)
        return false;
    out = mnl_attr_get_u32(attribute);
    return true;
}

bool readRouteAttribute(const nlattr* attribute, RouteAttributes& route)
{
    if (mnl_attr_type_valid(attribute, RTA_MAX) < 0)
        return true;
    switch (mnl_attr_get_type(attribute)) {
    case RTA_TABLE:
        return readU32(attribute, route.table);
    case RTA_OIF:
        return readU32(attribute, route.outputIndex);
    case RTA_PRIORITY:
        return readU32(attribute, route.metric);
    case RTA_GATEWAY:
        if (mnl_attr_validate2(attribute, MNL_TYPE_BINARY, sizeof route.gateway) < 0)
            return false;
        std::memcpy(&route.gateway, mnl_attr_get_payload(attribute), sizeof route.gateway);
        route.haveGateway = true;
        return true;
    default:
        return true;
    }
}

bool readRouteMessage(const nlmsghdr* message, RouteReply& reply)
{
    if (message->nlmsg_type != RTM_NEWROUTE || mnl_nlmsg_get_payload_len(message) < sizeof(rtmsg))
        return false;
    rtmsg header;
    std::memcpy(&header, mnl_nlmsg_get_payload(message), sizeof header);
    if (header.rtm_family != AF_INET)
        return true;

    RouteAttributes route;
    route.table = header.rtm_table;  // RTA_TABLE, when present, holds the full id
    if (!forEachAttribute(message, sizeof(rtmsg),
                          [&](const nlattr* attribute) { return readRouteAttribute(attribute, route); }))
        return false;
    if (route.table == RT_TABLE_MAIN && header.rtm_dst_len == 0 && header.rtm_type == RTN_UNICAST
        && route.haveGateway && route.outputIndex != 0)
        reply.defaults.push_back({route.outputIndex, route.gateway, route.metric});
    return true;
}

}  // namespace

ReplyStatus parseRouteDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                               std::uint32_t portid, RouteReply& reply)
{
    return runDatagram(datagram, seq, portid, reply,
                       [&](const nlmsghdr* message) { return readRouteMessage(message, reply); });
}

}  // namespace netstat::linux_impl
