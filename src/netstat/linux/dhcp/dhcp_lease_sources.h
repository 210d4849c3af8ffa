// SPDX-License-Identifier: GPL-3.0-or-later
// Where findDhcpLease looks, made explicit so that tests can point it at a
// directory of fixtures and a private bus instead of the system's own.
#pragma once

#include "dhcp_lease.h"

#include <QString>

#include <chrono>
#include <optional>

namespace netstat::linux_impl {

struct LeaseSources {
    QString root;        // prefix of every file path; empty for the real "/"
    QString busAddress;  // D-Bus address where NetworkManager is asked
    std::chrono::milliseconds busBudget{250};  // connecting and all D-Bus calls together
};

// The system's own sources: files under "/", NetworkManager on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS where set, as every D-Bus client finds it).
LeaseSources systemLeaseSources();

// findDhcpLease against sources: NetworkManager, then systemd-networkd, ISC
// dhclient and dhcpcd files under sources.root. With current, the first lease
// in force for it wins; without, the first lease any source names for the
// interface, unchecked. Either way a device NetworkManager manages is answered
// by NetworkManager alone. Returns nullopt when no lease counts, ifname is
// not a safe interface name (see isSafeIfName), ifindex is not positive or
// current has no address. Never throws.
std::optional<DhcpLease> findDhcpLeaseIn(const LeaseSources& sources, int ifindex, const QString& ifname,
                                         const std::optional<CurrentAddress>& current = std::nullopt);

// The single sources below the bus, each returning nullopt when it does not
// know the interface; exposed so that tests can check each one alone.
std::optional<DhcpLease> leaseFromNetworkd(const QString& root, int ifindex);
std::optional<DhcpLease> leaseFromDhclient(const QString& root, const QString& ifname);
std::optional<DhcpLease> leaseFromDhcpcd(const QString& root, const QString& ifname);

}  // namespace netstat::linux_impl
