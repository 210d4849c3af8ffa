// SPDX-License-Identifier: GPL-3.0-or-later
// ISC dhclient's lease database ("lease { ... }" blocks).
#pragma once

#include "dhcp_lease.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// The last complete "lease" block for interface ifname in the text of a
// dhclient lease file: address (fixed-address), server, WINS servers, expiry
// ("expire W Y/M/D H:M:S", UTC, or "expire epoch N") and obtained = expiry -
// lease time. "expire never" is an infinite lease, obtained then when the
// file was last written (modified; dhclient rewrites it at every bind and
// renewal). Returns nullopt when no block names the interface, the file is
// not well formed (unbalanced braces at any depth, an open string) or the
// last such block has no valid server.
std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString& ifname, std::int64_t modified = 0);

}  // namespace netstat::linux_impl
