// SPDX-License-Identifier: GPL-3.0-or-later
// What the system's DHCP client knows of one interface's lease.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace netstat::linux_impl {

struct DhcpLease {
    QString address;        // the dotted IPv4 address the lease gave, empty when the source does not say
    QString server;         // dotted IPv4, empty when unknown
    QString primaryWins;    // dotted IPv4, empty when none
    QString secondaryWins;  // dotted IPv4, empty when none
    std::int64_t obtained = 0;  // seconds since 1970 UTC, 0 when unknown
    std::int64_t expires = 0;   // seconds since 1970 UTC, 0 when unknown or never
    bool neverExpires = false;  // DHCP's infinite lease; expires is then 0
};

// The interface as it stands now, which a lease must fit to count.
struct CurrentAddress {
    QString address;       // its first IPv4 address, dotted; empty when it has none
    std::int64_t now = 0;  // seconds since 1970 UTC
};

// Whether lease is the one in force: it gave current.address (a lease that
// does not say which address it gave never counts) and it has not expired by
// current.now. An infinite lease never expires; one whose end is unknown (0)
// counts, since nothing shows it ended.
bool leaseInForce(const DhcpLease& lease, const CurrentAddress& current);

struct LeaseSources;
class NetworkManagerLookup;

// The DHCP lookup of one load of the adapter list (start-up, a refresh, an
// adapter change): every adapter of the load is asked through the one object,
// so the load shares one bus connection and one D-Bus budget (250 ms in all,
// the connection to the bus included). An adapter the bus has not answered
// for by then takes the lease files' answer. Make one per load; it is not for
// several threads at once.
class DhcpLeaseLookup {
public:
    DhcpLeaseLookup();  // the system's own sources (systemLeaseSources)
    explicit DhcpLeaseLookup(const LeaseSources& sources);
    ~DhcpLeaseLookup();
    DhcpLeaseLookup(const DhcpLeaseLookup&) = delete;
    DhcpLeaseLookup& operator=(const DhcpLeaseLookup&) = delete;

    // Asks the DHCP sources in order (NetworkManager over D-Bus,
    // systemd-networkd, ISC dhclient, dhcpcd) and returns the first lease in
    // force for current (see leaseInForce); without current, the first lease
    // any source names for the interface, unchecked. When NetworkManager
    // manages the device its answer is final: a device it runs without DHCPv4
    // has no lease, whatever files lie about. Bounded in the bytes it reads
    // (64 KiB a file). Returns nullopt, asking nothing, when current has no
    // address, ifname is not a safe interface name (see isSafeIfName) or
    // ifindex is not positive. Never throws; a source it cannot read is skipped.
    std::optional<DhcpLease> find(int ifindex, const QString& ifname,
                                  const std::optional<CurrentAddress>& current);

private:
    std::unique_ptr<LeaseSources> sources_;
    std::unique_ptr<NetworkManagerLookup> networkManager_;
};

}  // namespace netstat::linux_impl
