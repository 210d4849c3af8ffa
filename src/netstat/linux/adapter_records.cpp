// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_records.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

namespace netstat::linux_impl {

namespace {

// Turns what netlink tells about a link, plus any DHCP lease found for it, into one zero-filled,
// fixed-size adapter record. The caller samples both clocks with leaseClockNow and picks an
// address and a gateway with firstAddressOf and gatewayOf, whose results point into the caller's
// vectors, so those must stay unchanged while AdapterFacts is in use. makeAdapterRecord then
// copies the link's fields, writes addresses as dotted text and leaves the lease fields to
// fillLease. That prefers the DHCP lease and otherwise derives times from the address itself
// through leaseFromAddress.
constexpr std::uint32_t foreverLifetime = 0xffffffffU;

// Saturates rather than wraps, so a time past 2038 becomes 2147483647 and not a negative number.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void writeDotted(IP_ADDRESS_STRING& field, std::uint32_t networkOrder)
{
    in_addr address{networkOrder};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    static_assert(sizeof field.String >= INET_ADDRSTRLEN);
    // Copies all 16 bytes; the zero fill of text also clears whatever follows the terminator.
    std::memcpy(field.String, text, sizeof text);
}

// A lease source's text goes in only as a canonical dotted address.
void writeDottedText(IP_ADDRESS_STRING& field, const QString& text)
{
    in_addr address{};
    // On empty or malformed text the field keeps the record's zeros, which fillLease takes as no
    // server.
    if (text.isEmpty() || inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return;
    writeDotted(field, address.s_addr);
}

std::uint32_t maskOf(std::uint8_t prefixLength)
{
    // A 32-bit shift by 32 is undefined, so prefix 0 is answered apart. Prefix 24 shifts by 8 and
    // gives 255.255.255.0. The prefix must not exceed 32, which the address parser ensures.
    return prefixLength == 0 ? 0 : htonl(~std::uint32_t{0} << (32 - prefixLength));
}

void fillLease(IP_ADAPTER_INFO& record, const AdapterFacts& facts, const LeaseClock& now)
{
    if (facts.lease) {
        record.DhcpEnabled = 1;
        writeDottedText(record.DhcpServer.IpAddress, facts.lease->server);
        writeDottedText(record.PrimaryWinsServer.IpAddress, facts.lease->primaryWins);
        writeDottedText(record.SecondaryWinsServer.IpAddress, facts.lease->secondaryWins);
        // Tests the fields as written, so a WINS text that writeDottedText rejected does not
        // count.
        record.HaveWins = record.PrimaryWinsServer.IpAddress.String[0] != '\0'
                          || record.SecondaryWinsServer.IpAddress.String[0] != '\0';
        record.LeaseObtained = clampToInt32(facts.lease->obtained);
        record.LeaseExpires = facts.lease->neverExpires ? kLeaseNeverExpires : clampToInt32(facts.lease->expires);
        return;
    }
    // With neither lease nor address the record keeps its zeros and reads as not DHCP.
    if (!facts.address)
        return;
    const AddressLease lease = leaseFromAddress(*facts.address, now);
    record.DhcpEnabled = lease.dynamic ? 1 : 0;
    record.LeaseObtained = lease.obtained;
    record.LeaseExpires = lease.expires;
}

}  // namespace

LeaseClock leaseClockNow()
{
    timespec real{};
    timespec monotonic{};
    clock_gettime(CLOCK_REALTIME, &real);
    // The stamps count jiffies, which, like this clock, stop during suspend.
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // 12 s and 345,000,000 ns make 1234 centiseconds.
    return {real.tv_sec, static_cast<std::uint64_t>(monotonic.tv_sec) * 100
                             + static_cast<std::uint64_t>(monotonic.tv_nsec) / 10'000'000};
}

AddressLease leaseFromAddress(const AddressFacts& address, const LeaseClock& now)
{
    if ((address.flags & IFA_F_PERMANENT) || !address.haveCacheInfo
        || address.validLifetime == foreverLifetime)
        return {};
    // The stamp is a 32-bit count that wraps; the difference survives the wrap.
    std::uint32_t age = static_cast<std::uint32_t>(now.bootCentiseconds) - address.updatedStamp;
    // With now at 5, a stamp of 4294967290 from before the wrap gives age 11. A stamp 3 ahead
    // gives 4294967293, which is over the limit and counts as just updated.
    if (age > std::numeric_limits<std::int32_t>::max())
        age = 0;  // a stamp marginally ahead of our clock
    // An age of 250 puts the start 2 whole seconds back. The lifetime is what remains now, so it
    // is added to now and not to the start.
    return {true, clampToInt32(now.realtimeSeconds - age / 100),
            clampToInt32(now.realtimeSeconds + address.validLifetime)};
}

CurrentAddress currentAddressOf(const AddressFacts* address, const LeaseClock& now)
{
    CurrentAddress current;
    current.now = now.realtimeSeconds;
    if (address) {
        in_addr raw{address->address};
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &raw, text, sizeof text))
            current.address = QString::fromLatin1(text);
    }
    return current;
}

const AddressFacts* firstAddressOf(const std::vector<AddressFacts>& addresses, std::uint32_t index)
{
    const auto found = std::find_if(addresses.begin(), addresses.end(),
                                    [index](const AddressFacts& a) { return a.index == index; });
    return found == addresses.end() ? nullptr : &*found;
}

const DefaultRoute* gatewayOf(const std::vector<DefaultRoute>& routes, std::uint32_t index)
{
    const DefaultRoute* best = nullptr;
    // The strict comparison keeps the first of several routes with equal metrics.
    for (const DefaultRoute& route : routes)
        if (route.outputIndex == index && (!best || route.metric < best->metric))
            best = &route;
    return best;
}

IP_ADAPTER_INFO makeAdapterRecord(const AdapterFacts& facts, const LeaseClock& now)
{
    IP_ADAPTER_INFO record{};
    const std::string& name = facts.link.name;
    // Copies at most one byte less than the field holds, so a long name is cut and the zeroed last
    // byte still ends it.
    std::memcpy(record.AdapterName, name.data(), std::min(name.size(), sizeof record.AdapterName - 1));
    std::memcpy(record.Description, name.data(), std::min(name.size(), sizeof record.Description - 1));
    record.AddressLength = facts.link.addressLength;
    std::memcpy(record.Address, facts.link.address.data(), facts.link.addressLength);
    record.Index = facts.link.index;
    record.Type = facts.type;

    writeDotted(record.IpAddressList.IpAddress, facts.address ? facts.address->address : 0);
    writeDotted(record.IpAddressList.IpMask, facts.address ? maskOf(facts.address->prefixLength) : 0);
    if (facts.gateway)
        writeDotted(record.GatewayList.IpAddress, facts.gateway->gateway);
    fillLease(record, facts, now);
    return record;
}

}  // namespace netstat::linux_impl
