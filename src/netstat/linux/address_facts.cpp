// SPDX-License-Identifier: GPL-3.0-or-later
#include "address_facts.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace netstat::linux_impl {

namespace {

// Turns one datagram of an IPv4 address dump into AddressFacts entries. parseAddressDatagram hands
// each message to readAddressMessage through runDatagram; that checks the fixed header, gathers
// the attributes with readAddressAttribute into local variables, and appends an entry to the reply
// only once the whole message has proved sound. In these readers false means malformed, while true
// also covers what is merely skipped, such as another address family or an unknown attribute.
bool readIpv4(const nlattr* attribute, std::uint32_t& out)
{
    if (mnl_attr_validate2(attribute, MNL_TYPE_BINARY, sizeof out) < 0)
        return false;
    std::memcpy(&out, mnl_attr_get_payload(attribute), sizeof out);
    return true;
}

bool readAddressAttribute(const nlattr* attribute, AddressFacts& facts, bool& haveLocal,
                          bool& haveAddress, std::uint32_t& peer)
{
    // A type above IFA_MAX comes from a kernel newer than these headers and is skipped, not
    // treated as an error.
    if (mnl_attr_type_valid(attribute, IFA_MAX) < 0)
        return true;
    switch (mnl_attr_get_type(attribute)) {
    case IFA_LOCAL:
        haveLocal = readIpv4(attribute, facts.address);
        return haveLocal;
    case IFA_ADDRESS:
        haveAddress = readIpv4(attribute, peer);
        return haveAddress;
    case IFA_FLAGS:
        if (mnl_attr_validate(attribute, MNL_TYPE_U32) < 0)
            return false;
        // Replaces the flags taken from the message header, which has only 8 bits for them.
        facts.flags = mnl_attr_get_u32(attribute);
        return true;
    case IFA_CACHEINFO: {
        if (mnl_attr_validate2(attribute, MNL_TYPE_BINARY, sizeof(ifa_cacheinfo)) < 0)
            return false;
        ifa_cacheinfo cache;
        std::memcpy(&cache, mnl_attr_get_payload(attribute), sizeof cache);
        facts.haveCacheInfo = true;
        facts.validLifetime = cache.ifa_valid;
        facts.updatedStamp = cache.tstamp;
        return true;
    }
    default:
        return true;
    }
}

bool readAddressMessage(const nlmsghdr* message, AddressReply& reply)
{
    if (message->nlmsg_type != RTM_NEWADDR || mnl_nlmsg_get_payload_len(message) < sizeof(ifaddrmsg))
        return false;
    ifaddrmsg header;
    std::memcpy(&header, mnl_nlmsg_get_payload(message), sizeof header);
    // Tested before the prefix, since an IPv6 prefix of 64 is valid and must not fail the dump.
    if (header.ifa_family != AF_INET)
        return true;
    if (header.ifa_prefixlen > 32 || header.ifa_index == 0)
        return false;

    AddressFacts facts;
    facts.index = header.ifa_index;
    facts.prefixLength = header.ifa_prefixlen;
    facts.flags = header.ifa_flags;
    bool haveLocal = false;
    bool haveAddress = false;
    std::uint32_t peer = 0;
    const bool sound = forEachAttribute(message, sizeof(ifaddrmsg), [&](const nlattr* attribute) {
        return readAddressAttribute(attribute, facts, haveLocal, haveAddress, peer);
    });
    if (!sound || !(haveLocal || haveAddress))
        return false;
    // IFA_LOCAL is our own end; IFA_ADDRESS alone is our address too, but on
    // a point-to-point link beside IFA_LOCAL it names the peer.
    if (!haveLocal)
        facts.address = peer;
    reply.addresses.push_back(facts);
    return true;
}

}  // namespace

ReplyStatus parseAddressDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                                 std::uint32_t portid, AddressReply& reply)
{
    return runDatagram(datagram, seq, portid, reply,
                       [&](const nlmsghdr* message) { return readAddressMessage(message, reply); });
}

}  // namespace netstat::linux_impl
