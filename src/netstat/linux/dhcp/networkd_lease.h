// SPDX-License-Identifier: GPL-3.0-or-later
// systemd-networkd's per-link state and DHCP lease files.
#pragma once

#include "dhcp_lease.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// The lease file that a link state file (/run/systemd/netif/links/IFINDEX)
// names in DHCP_LEASE=, or the empty text when it names none or not an
// absolute path.
QString parseNetworkdLinkState(QByteArrayView text);

// A lease file in either form networkd writes: key=value lines (ADDRESS,
// SERVER_ADDRESS, LIFETIME) or a JSON object (Address, Server_Address,
// Lifetime, Timestamp_realtime). obtained is Timestamp_realtime where given,
// else modified (the file's modification time); expires = obtained +
// lifetime, or none for an infinite lifetime (4294967295). Returns nullopt for
// garbage or a lease without a valid server address.
std::optional<DhcpLease> parseNetworkdLease(QByteArrayView text, std::int64_t modified);

}  // namespace netstat::linux_impl
