// ISC dhclient's lease database ("lease { ... }" blocks).
#pragma once

#include "dhcp_lease.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace netstat::linux_impl {

// The last complete "lease" block for interface ifname in the text of a
// dhclient lease file: server, WINS servers, expiry ("expire W Y/M/D H:M:S",
// UTC, or "expire epoch N") and obtained = expiry - lease time. Returns nullopt
// when no block names the interface, the file is not well formed (unbalanced
// braces, an open string) or the last such block has no valid server.
std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString& ifname);

}  // namespace netstat::linux_impl
