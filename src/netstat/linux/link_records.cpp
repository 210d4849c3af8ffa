// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_records.h"

#include <QString>

#include <linux/if.h>
#include <linux/if_arp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace netstat::linux_impl {

namespace {

// Kinds of virtual links that carry another protocol inside IP (some of them,
// like vxlan and gretap, are ethernet-framed and would pass for ethernet).
constexpr std::array<std::string_view, 17> tunnelKinds{
    "gre",    "gretap", "ip6gre", "ip6gretap", "ipip",    "ip6tnl", "sit",  "vti",  "vti6",
    "xfrm",   "vxlan",  "geneve", "wireguard", "bareudp", "tun",    "l2tp", "gtp"};

bool isTunnelKind(const std::string& kind)
{
    return std::find(tunnelKinds.begin(), tunnelKinds.end(), kind) != tunnelKinds.end();
}

// Combines the kernel's operational state with the administrative IFF_UP flag: a link that is down
// counts as disconnected while it is switched on, and as non-operational once it is switched off.
std::uint32_t operStatus(const LinkFacts& link)
{
    const bool adminUp = link.flags & IFF_UP;
    switch (link.operState) {
    case IF_OPER_UP:
        return MIB_IF_OPER_STATUS_OPERATIONAL;
    case IF_OPER_DORMANT:
        return MIB_IF_OPER_STATUS_CONNECTING;
    case IF_OPER_UNKNOWN:
        // Loopback and many virtual links never report a state of their own.
        if (adminUp && (link.flags & IFF_RUNNING))
            return MIB_IF_OPER_STATUS_OPERATIONAL;
        // For example, a link in the unknown state with IFF_UP but without IFF_RUNNING is reported
        // as disconnected.
        return adminUp ? MIB_IF_OPER_STATUS_DISCONNECTED : MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN:
        return adminUp ? MIB_IF_OPER_STATUS_DISCONNECTED : MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    default:
        return MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    }
}

// Keeps the low 32 bits, so a counter wraps at 2^32: 4294967301 becomes 5.
std::uint32_t low32(std::uint64_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

// The hardware type decides first, then the kind, and wireless counts only for ethernet hardware.
std::uint32_t interfaceType(std::uint16_t hardwareType, const std::string& kind, bool wireless)
{
    switch (hardwareType) {
    case ARPHRD_LOOPBACK:
        return IF_TYPE_SOFTWARE_LOOPBACK;
    case ARPHRD_PPP:
        return IF_TYPE_PPP;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_SIT:
    case ARPHRD_NONE:  // tun and wireguard: raw IP without link framing
        return IF_TYPE_TUNNEL;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return IF_TYPE_IEEE80211;
    default:
        break;
    }
    if (kind == "ppp")
        return IF_TYPE_PPP;
    // Must come before the ethernet test: a gretap link has hardware type ARPHRD_ETHER and would
    // otherwise be reported as ethernet.
    if (isTunnelKind(kind))
        return IF_TYPE_TUNNEL;
    if (hardwareType != ARPHRD_ETHER)
        return IF_TYPE_OTHER;
    return wireless ? IF_TYPE_IEEE80211 : IF_TYPE_ETHERNET_CSMACD;
}

MIB_IFROW makeIfRow(const LinkFacts& link, const SysfsFacts& sysfs)
{
    MIB_IFROW row{};
    // The cut counts UTF-16 units and leaves room for one more, so the zeroed row still ends the
    // name with a NUL.
    const std::u16string wide = QString::fromUtf8(link.name.data(), static_cast<qsizetype>(link.name.size()))
                                    .left(MAX_INTERFACE_NAME_LEN - 1)
                                    .toStdU16String();
    std::copy(wide.begin(), wide.end(), row.wszName);

    row.dwIndex = link.index;
    row.dwType = interfaceType(link.hardwareType, link.kind, sysfs.wireless);
    row.dwMtu = link.mtu;
    row.dwSpeed = sysfs.speed;
    row.dwPhysAddrLen = link.addressLength;
    // Relies on addressLength being at most the size of link.address, as readLinkAttribute ensures
    // by clamping it.
    std::memcpy(row.bPhysAddr, link.address.data(), link.addressLength);
    row.dwAdminStatus = (link.flags & IFF_UP) ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;
    row.dwOperStatus = operStatus(link);

    const LinkCounters& c = link.counters;
    row.dwInOctets = low32(c.rxBytes);
    // Received packets include the multicast ones, so those are taken off: 100 packets with 30
    // multicast give 70. The min stops the unsigned subtraction from wrapping; 5 packets with 8
    // multicast give 0. Narrowing comes last, on the 64-bit difference.
    row.dwInUcastPkts = low32(c.rxPackets - std::min(c.multicast, c.rxPackets));
    row.dwInNUcastPkts = low32(c.multicast);
    row.dwInDiscards = low32(c.rxDropped);
    row.dwInErrors = low32(c.rxErrors);
    row.dwOutOctets = low32(c.txBytes);
    row.dwOutUcastPkts = low32(c.txPackets);
    row.dwOutDiscards = low32(c.txDropped);
    row.dwOutErrors = low32(c.txErrors);
    row.dwOutQLen = link.txQueueLength;

    // The name fills at most 255 bytes so that bDescr always ends in NUL.
    const std::size_t length = std::min(link.name.size(), MAXLEN_IFDESCR - 1);
    std::memcpy(row.bDescr, link.name.data(), length);
    // The length counts the copied bytes without the closing NUL.
    row.dwDescrLen = static_cast<std::uint32_t>(length);
    return row;
}

}  // namespace netstat::linux_impl
