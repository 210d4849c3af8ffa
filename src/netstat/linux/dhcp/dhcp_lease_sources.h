// Where findDhcpLease looks, made explicit so that tests can point it at a
// directory of fixtures and a private bus instead of the system's own.
#pragma once

#include "dhcp_lease.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <optional>

namespace netstat::linux_impl {

struct LeaseSources {
    QString root;            // prefix of every file path; empty for the real "/"
    QDBusConnection bus;     // where NetworkManager is asked
    std::chrono::milliseconds busBudget{250};  // all D-Bus calls together
};

// The system's own sources: files under "/", NetworkManager on the system bus.
LeaseSources systemLeaseSources();

// findDhcpLease against sources: NetworkManager, then systemd-networkd, ISC
// dhclient and dhcpcd files under sources.root; the first that knows the
// interface wins. Returns nullopt when none does or ifname is not a safe
// interface name (see isSafeIfName) or ifindex is not positive. Never throws.
std::optional<DhcpLease> findDhcpLeaseIn(const LeaseSources& sources, int ifindex, const QString& ifname);

// The single sources below the bus, each returning nullopt when it does not
// know the interface; exposed so that tests can check each one alone.
std::optional<DhcpLease> leaseFromNetworkd(const QString& root, int ifindex);
std::optional<DhcpLease> leaseFromDhclient(const QString& root, const QString& ifname);
std::optional<DhcpLease> leaseFromDhcpcd(const QString& root, const QString& ifname);

}  // namespace netstat::linux_impl
