// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager's view of a device's DHCPv4 lease, over D-Bus.
#pragma once

#include "dhcp_lease.h"

#include <QDeadlineTimer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace netstat::linux_impl {

// The lease in a DHCP4Config's Options (a{sv}, string values): ip_address,
// dhcp_server_identifier, netbios_name_servers (space-separated), expiry and
// dhcp_lease_time (obtained = expiry - lease time; 4294967295 is an infinite
// lease). nullopt without a valid server.
std::optional<DhcpLease> leaseFromNmOptions(const QVariantMap& options);

struct NmAnswer {
    bool managed = false;            // the service says it manages the device
    std::optional<DhcpLease> lease;  // its DHCPv4 lease, when it has one
};

// Asks NetworkManager on the bus at busAddress for the device ifname (whose
// Ifindex, where the service gives one, must be ifindex), whether it manages
// it, then its Dhcp4Config's Options. The connection and every call share
// deadline, and no call starts the service. Answers "not managed" when the
// bus or the service is absent or slow, does not know the device, does not
// manage it or answers something unexpected; "managed" with no lease when it
// runs the device without DHCPv4 or its Options hold no lease we can read. After the bus
// or a call ran out of time the address is not asked for two seconds.
NmAnswer leaseFromNetworkManager(const QString& busAddress, int ifindex, const QString& ifname,
                                 QDeadlineTimer deadline);

}  // namespace netstat::linux_impl
