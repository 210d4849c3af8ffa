// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the fields a lease source found into the lease we report.
#pragma once

#include "dhcp_lease.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// The WINS servers of a list of address texts: the first two valid ones.
void setWinsServers(DhcpLease& lease, const QList<QByteArray>& addresses);

// The lease's start from its end and length; 0 (unknown) unless both are known.
std::int64_t obtainedFrom(std::int64_t expires, std::optional<std::int64_t> leaseTime);

// A lease is only worth showing with a server: every DHCP acknowledgement
// carries its identifier, so a record without one is not a lease we can read.
inline std::optional<DhcpLease> ifServerKnown(const DhcpLease& lease)
{
    return lease.server.isEmpty() ? std::nullopt : std::optional<DhcpLease>(lease);
}

// DHCP's "infinite" lease time: the lease has no end.
inline constexpr std::int64_t kInfiniteLeaseTime = 0xffffffff;

}  // namespace netstat::linux_impl
