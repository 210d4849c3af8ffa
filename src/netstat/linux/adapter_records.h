// SPDX-License-Identifier: GPL-3.0-or-later
// A link's facts, its first IPv4 address, its gateway and its lease as an
// adapter record.
#pragma once

#include "address_facts.h"
#include "dhcp/dhcp_lease.h"
#include "link_facts.h"
#include "netstat/records.h"
#include "route_facts.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace netstat::linux_impl {

// "Now" on the two clocks a lease is measured by.
struct LeaseClock {
    std::int64_t realtimeSeconds = 0;    // seconds since 1970 UTC
    std::uint64_t bootCentiseconds = 0;  // the clock of the kernel's address stamps
};
LeaseClock leaseClockNow();

// An address's lease as netlink alone tells it: dynamic when the address is not
// permanent and its valid lifetime is finite; obtained at its last update,
// expiring when its lifetime runs out. Times clamp to int32; all 0 when static.
struct AddressLease {
    bool dynamic = false;
    std::int32_t obtained = 0;
    std::int32_t expires = 0;
};
AddressLease leaseFromAddress(const AddressFacts& address, const LeaseClock& now);

// The interface's first address in the kernel's order, or nullptr.
const AddressFacts* firstAddressOf(const std::vector<AddressFacts>& addresses, std::uint32_t index);

// The interface's default route with the lowest metric, or nullptr.
const DefaultRoute* gatewayOf(const std::vector<DefaultRoute>& routes, std::uint32_t index);

// What a lease must fit to count for the interface: its first IPv4 address
// (address, nullptr when it has none) and the wall-clock time of now.
CurrentAddress currentAddressOf(const AddressFacts* address, const LeaseClock& now);

struct AdapterFacts {
    const LinkFacts& link;
    std::uint32_t type;
    const AddressFacts* address;        // first IPv4 address, nullptr when none
    const DefaultRoute* gateway;        // nullptr when none
    std::optional<DhcpLease> lease;     // the lease in force (see DhcpLeaseLookup::find), if any
};

// The record, with Next 0 (the caller links the chain). Texts that are not
// dotted IPv4 addresses are left empty. With a lease, LeaseExpires is
// kLeaseNeverExpires for an infinite one (and for an end past 2038); without,
// the address's own lifetime tells. Never fails.
IP_ADAPTER_INFO makeAdapterRecord(const AdapterFacts& facts, const LeaseClock& now);

}  // namespace netstat::linux_impl
