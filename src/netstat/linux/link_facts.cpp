// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_facts.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cstring>

namespace netstat::linux_impl {

namespace {

// The leading fields of rtnl_link_stats(64) that we read; both structs have
// grown at their end over kernel releases, so only a minimum length is checked.
constexpr std::size_t countedFields = 9;

// Field sets the width of the block: nine 64-bit counters need at least 72 bytes, nine 32-bit ones
// 36. The values are taken by position, so the member order of LinkCounters must stay that of the
// kernel structs.
template <typename Field>
bool readCounters(const nlattr* attribute, LinkCounters& counters)
{
    if (mnl_attr_get_payload_len(attribute) < countedFields * sizeof(Field))
        return false;
    Field field[countedFields];
    // Netlink aligns attributes to 4 bytes only, so 64-bit fields are copied out, not read through
    // a cast pointer.
    std::memcpy(field, mnl_attr_get_payload(attribute), sizeof field);
    counters = {field[0], field[1], field[2], field[3], field[4],
                field[5], field[6], field[7], field[8]};
    return true;
}

bool readString(const nlattr* attribute, std::string& out)
{
    // This check finds the terminating NUL inside the payload. Without it the assignment below
    // could run past the attribute.
    if (mnl_attr_validate(attribute, MNL_TYPE_NUL_STRING) < 0)
        return false;
    out = mnl_attr_get_str(attribute);
    return true;
}

bool readLinkInfo(const nlattr* linkInfo, LinkFacts& link)
{
    if (mnl_attr_validate(linkInfo, MNL_TYPE_NESTED) < 0)
        return false;
    return forEachNested(linkInfo, [&](const nlattr* inner) {
        // Returning true passes over the other nested attributes; a link without a kind keeps the
        // empty string.
        if (mnl_attr_get_type(inner) != IFLA_INFO_KIND)
            return true;
        return readString(inner, link.kind);
    });
}

// Handles one attribute; false marks the whole message as malformed. The two flags live in
// readLink and carry state from one attribute to the next, since the order of attributes isn't
// assumed.
bool readLinkAttribute(const nlattr* attribute, LinkFacts& link, bool& haveStats64, bool& haveName)
{
    // A type above IFLA_MAX comes from a kernel newer than our headers, so it is skipped, not
    // treated as an error.
    if (mnl_attr_type_valid(attribute, IFLA_MAX) < 0)
        return true;
    switch (mnl_attr_get_type(attribute)) {
    case IFLA_IFNAME:
        haveName = readString(attribute, link.name);
        return haveName;
    case IFLA_ADDRESS: {
        if (mnl_attr_validate(attribute, MNL_TYPE_BINARY) < 0)
            return false;
        // Longer hardware addresses are cut to the 8 bytes of the array: a 20-byte InfiniBand
        // address keeps its first 8, and addressLength becomes 8.
        const auto length = std::min<std::size_t>(mnl_attr_get_payload_len(attribute), link.address.size());
        std::memcpy(link.address.data(), mnl_attr_get_payload(attribute), length);
        link.addressLength = static_cast<std::uint32_t>(length);
        return true;
    }
    case IFLA_MTU:
        if (mnl_attr_validate(attribute, MNL_TYPE_U32) < 0)
            return false;
        link.mtu = mnl_attr_get_u32(attribute);
        return true;
    case IFLA_TXQLEN:
        if (mnl_attr_validate(attribute, MNL_TYPE_U32) < 0)
            return false;
        link.txQueueLength = mnl_attr_get_u32(attribute);
        return true;
    case IFLA_OPERSTATE:
        if (mnl_attr_validate(attribute, MNL_TYPE_U8) < 0)
            return false;
        link.operState = mnl_attr_get_u8(attribute);
        return true;
    case IFLA_STATS64:
        // This overwrites counters that an earlier IFLA_STATS may have stored, so the 64-bit
        // values win in either order.
        haveStats64 = readCounters<std::uint64_t>(attribute, link.counters);
        return haveStats64;
    case IFLA_STATS:
        // The 32-bit block only stands in when the 64-bit one is missing.
        if (haveStats64)
            return mnl_attr_get_payload_len(attribute) >= countedFields * sizeof(std::uint32_t);
        return readCounters<std::uint32_t>(attribute, link.counters);
    case IFLA_LINKINFO:
        return readLinkInfo(attribute, link);
    default:
        return true;
    }
}

// The ifinfomsg and attributes of an RTM_NEWLINK or RTM_DELLINK message.
bool readLink(const nlmsghdr* message, LinkFacts& link)
{
    if (mnl_nlmsg_get_payload_len(message) < sizeof(ifinfomsg))
        return false;
    ifinfomsg header;
    std::memcpy(&header, mnl_nlmsg_get_payload(message), sizeof header);
    // ifi_index is signed. Zero and negative values are refused before the cast, which would turn
    // -1 into 4294967295.
    if (header.ifi_index <= 0)
        return false;

    link.index = static_cast<std::uint32_t>(header.ifi_index);
    link.hardwareType = header.ifi_type;
    link.flags = header.ifi_flags;
    bool haveStats64 = false;
    bool haveName = false;
    const bool sound = forEachAttribute(message, sizeof(ifinfomsg), [&](const nlattr* attribute) {
        return readLinkAttribute(attribute, link, haveStats64, haveName);
    });
    // The name must have been seen as well, because a message without IFLA_IFNAME can pass every
    // attribute check.
    return sound && haveName;
}

bool readLinkMessage(const nlmsghdr* message, LinkReply& reply)
{
    LinkFacts link;
    // The link is built in a local and appended only after the whole message parsed, so a bad
    // message leaves no half-filled entry in reply.links.
    if (message->nlmsg_type != RTM_NEWLINK || !readLink(message, link))
        return false;
    reply.links.push_back(std::move(link));
    return true;
}

bool readLinkNotification(const nlmsghdr* message, LinkNotifications& reply)
{
    LinkChange change;
    // The type is checked first, so that below anything other than RTM_DELLINK can only be
    // RTM_NEWLINK.
    if (message->nlmsg_type != RTM_NEWLINK && message->nlmsg_type != RTM_DELLINK)
        return false;
    change.removed = message->nlmsg_type == RTM_DELLINK;
    if (!readLink(message, change.link))
        return false;
    reply.changes.push_back(std::move(change));
    return true;
}

bool readStatsMessage(const nlmsghdr* message, StatsReply& reply)
{
    if (message->nlmsg_type != RTM_NEWSTATS || mnl_nlmsg_get_payload_len(message) < sizeof(if_stats_msg))
        return false;
    if_stats_msg header;
    std::memcpy(&header, mnl_nlmsg_get_payload(message), sizeof header);
    // reply.index must be set by the caller before parsing, as an answer for a different link is
    // refused here.
    if (header.ifindex <= 0 || static_cast<std::uint32_t>(header.ifindex) != reply.index)
        return false;
    LinkCounters counters;
    bool have = false;
    const bool sound = forEachAttribute(message, sizeof(if_stats_msg), [&](const nlattr* attribute) {
        if (mnl_attr_get_type(attribute) != IFLA_STATS_LINK_64)
            return true;
        have = readCounters<std::uint64_t>(attribute, counters);
        return have;
    });
    // have stays false when the counters attribute never came, which the walk alone does not
    // report as an error.
    if (!sound || !have)
        return false;
    // Stored last, so reply.counters is left as it was when a message fails.
    reply.counters = counters;
    return true;
}

}  // namespace

ReplyStatus parseStatsDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq, std::uint32_t portid,
                               StatsReply& reply)
{
    // The lambda binds the reply to the per-message reader; the datagram's sequence and port are
    // matched against seq and portid by runDatagram.
    return runDatagram(datagram, seq, portid, reply,
                       [&](const nlmsghdr* message) { return readStatsMessage(message, reply); });
}

ReplyStatus parseLinkDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                              std::uint32_t portid, LinkReply& reply)
{
    return runDatagram(datagram, seq, portid, reply,
                       [&](const nlmsghdr* message) { return readLinkMessage(message, reply); });
}

ReplyStatus parseLinkNotificationDatagram(std::span<const std::uint8_t> datagram, LinkNotifications& reply)
{
    // Notifications carry sequence 0 and port 0, which runDatagram accepts.
    return runDatagram(datagram, 0, 0, reply,
                       [&](const nlmsghdr* message) { return readLinkNotification(message, reply); });
}

}  // namespace netstat::linux_impl
