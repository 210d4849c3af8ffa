// SPDX-License-Identifier: GPL-3.0-or-later
// One link as an RTM_NEWLINK message describes it.
#pragma once

#include "netlink_reply.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace netstat::linux_impl {

struct LinkCounters {
    std::uint64_t rxPackets = 0, txPackets = 0, rxBytes = 0, txBytes = 0;
    std::uint64_t rxErrors = 0, txErrors = 0, rxDropped = 0, txDropped = 0, multicast = 0;
};

struct LinkFacts {
    std::uint32_t index = 0;
    std::uint16_t hardwareType = 0;  // ARPHRD_*
    std::uint32_t flags = 0;         // IFF_*
    std::string name;
    std::string kind;  // IFLA_INFO_KIND of a virtual link, empty otherwise
    std::array<std::uint8_t, 8> address{};
    std::uint32_t addressLength = 0;  // bytes of address in use, at most 8
    std::uint32_t mtu = 0;
    std::uint8_t operState = 0;  // IF_OPER_*
    std::uint32_t txQueueLength = 0;
    LinkCounters counters;  // from IFLA_STATS64, else IFLA_STATS
};

struct LinkReply : ReplyContext {
    std::vector<LinkFacts> links;
};

// Parses one datagram of an RTM_GETLINK reply (a dump part or the single
// answer) into reply.links, as runDatagram answers. A message other than
// RTM_NEWLINK, one without a name, or an attribute of a known type with the
// wrong size makes it Failed; attributes newer than our headers are skipped.
ReplyStatus parseLinkDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                              std::uint32_t portid, LinkReply& reply);

struct StatsReply : ReplyContext {
    std::uint32_t index = 0;  // the link asked for
    std::optional<LinkCounters> counters;
};

// Parses the datagram of an RTM_GETSTATS answer for reply.index, asked for
// with only the 64-bit link counters (IFLA_STATS_LINK_64), into
// reply.counters, as runDatagram answers. A message other than RTM_NEWSTATS,
// one for another link, one without those counters or with too short a block
// makes it Failed.
ReplyStatus parseStatsDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq, std::uint32_t portid,
                               StatsReply& reply);

struct LinkChange {
    bool removed = false;  // RTM_DELLINK; RTM_NEWLINK otherwise (new or changed)
    LinkFacts link;
};

struct LinkNotifications : ReplyContext {
    std::vector<LinkChange> changes;
};

// Parses one datagram of the kernel's link notifications (the RTNLGRP_LINK
// multicast group) into reply.changes. Answers More when every message was a
// sound RTM_NEWLINK or RTM_DELLINK; Failed for a malformed datagram, any other
// message, or a link message without a name.
ReplyStatus parseLinkNotificationDatagram(std::span<const std::uint8_t> datagram, LinkNotifications& reply);

}  // namespace netstat::linux_impl
