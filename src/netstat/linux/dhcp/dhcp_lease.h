// What the system's DHCP client knows of one interface's lease.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

struct DhcpLease {
    QString server;         // dotted IPv4, empty when unknown
    QString primaryWins;    // dotted IPv4, empty when none
    QString secondaryWins;  // dotted IPv4, empty when none
    std::int64_t obtained = 0;  // seconds since 1970 UTC, 0 when unknown
    std::int64_t expires = 0;   // seconds since 1970 UTC, 0 when unknown
};

// Asks the DHCP sources in order (NetworkManager over D-Bus, systemd-networkd,
// ISC dhclient, dhcpcd) and returns the first that knows the interface. Runs
// only when the adapter list loads; bounded in time (D-Bus 250 ms in all) and
// in the bytes it reads (64 KiB a file). Never throws; a source it cannot read
// is skipped. dhcp_lease_sources.h has the same lookup with its sources given.
std::optional<DhcpLease> findDhcpLease(int ifindex, const QString& ifname);

}  // namespace netstat::linux_impl
