// SPDX-License-Identifier: GPL-3.0-or-later
// dhcpcd's lease file: the server's DHCP message as it arrived.
#pragma once

#include "dhcp_lease.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// Reads the BOOTP header, the magic cookie 63 82 53 63 and the options of a
// DHCP message (overload into the file and sname fields, pad, end, and split
// options joined): the address given (yiaddr), 54 server identifier, 44 WINS
// servers, 51 lease time. obtained = modified (the file's modification time),
// expires = obtained + lease time, or none for an infinite lease. Every length is checked against the buffer; returns nullopt for
// a short or garbled message or one without a valid option 54.
std::optional<DhcpLease> parseDhcpcdLease(const std::uint8_t* data, std::size_t size, std::int64_t modified);

}  // namespace netstat::linux_impl
