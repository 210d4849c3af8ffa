// SPDX-License-Identifier: GPL-3.0-or-later
// Where DhcpLeaseLookup looks, made explicit so that tests can point it at a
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
    std::chrono::milliseconds busBudget{250};  // connecting and all D-Bus calls of one load together
};

// The system's own sources: files under "/", NetworkManager on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS where set, as every D-Bus client finds it).
LeaseSources systemLeaseSources();

// One adapter looked up as a load of its own: DhcpLeaseLookup(sources).find,
// with NetworkManager, then systemd-networkd, ISC dhclient and dhcpcd files
// under sources.root.
std::optional<DhcpLease> findDhcpLeaseIn(const LeaseSources& sources, int ifindex, const QString& ifname,
                                         const std::optional<CurrentAddress>& current = std::nullopt);

// The single sources below the bus, each returning nullopt when it does not
// know the interface; exposed so that tests can check each one alone.
std::optional<DhcpLease> leaseFromNetworkd(const QString& root, int ifindex);
std::optional<DhcpLease> leaseFromDhclient(const QString& root, const QString& ifname);
std::optional<DhcpLease> leaseFromDhcpcd(const QString& root, const QString& ifname);

}  // namespace netstat::linux_impl
