// NetworkManager's view of a device's DHCPv4 lease, over D-Bus.
#pragma once

#include "dhcp_lease.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace netstat::linux_impl {

// The lease in a DHCP4Config's Options (a{sv}, string values):
// dhcp_server_identifier, netbios_name_servers (space-separated), expiry and
// dhcp_lease_time (obtained = expiry - lease time). nullopt without a valid server.
std::optional<DhcpLease> leaseFromNmOptions(const QVariantMap& options);

// Asks NetworkManager on bus for the device ifname (whose Ifindex, where the
// service gives one, must be ifindex), then its Dhcp4Config's Options. Every
// call carries what is left of deadline as its timeout and never starts the
// service. Returns nullopt when the service is absent, slow, does not know the
// device, has no DHCPv4 configuration for it or answers something unexpected.
// After a call runs out of time the service is not asked for two seconds.
std::optional<DhcpLease> leaseFromNetworkManager(const QDBusConnection& bus, int ifindex, const QString& ifname,
                                                 QDeadlineTimer deadline);

}  // namespace netstat::linux_impl
