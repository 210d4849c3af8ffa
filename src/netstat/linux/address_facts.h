// SPDX-License-Identifier: GPL-3.0-or-later
// IPv4 addresses as an RTM_GETADDR dump describes them.
#pragma once

#include "netlink_reply.h"

#include <cstdint>
#include <span>
#include <vector>

namespace netstat::linux_impl {

struct AddressFacts {
    std::uint32_t index = 0;         // interface
    std::uint32_t address = 0;       // IPv4, network byte order
    std::uint8_t prefixLength = 0;   // 0..32
    std::uint32_t flags = 0;         // IFA_F_*, from IFA_FLAGS when present
    bool haveCacheInfo = false;
    std::uint32_t validLifetime = 0;  // seconds left; 0xffffffff is forever
    std::uint32_t updatedStamp = 0;   // last update, 1/100 s since boot
};

struct AddressReply : ReplyContext {
    std::vector<AddressFacts> addresses;  // in the kernel's order
};

// Parses one datagram of an AF_INET RTM_GETADDR dump into reply.addresses, as
// runDatagram answers. A message other than RTM_NEWADDR, a prefix over 32, no
// address, or a known attribute of the wrong size makes it Failed; addresses of
// other families are skipped.
ReplyStatus parseAddressDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                                 std::uint32_t portid, AddressReply& reply);

}  // namespace netstat::linux_impl
