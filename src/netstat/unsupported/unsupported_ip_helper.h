// SPDX-License-Identifier: GPL-3.0-or-later
// The queries where the system offers none: a stand-in built like a real
// backend, so that the core is always seen to stand without Linux.
#pragma once

#include "netstat/ip_helper.h"

namespace netstat::unsupported {

// Every operation answers ERROR_NOT_SUPPORTED and writes nothing: neither the
// buffer, nor the size, nor the row. The link-change notifier is the
// interface's default: none. Never throws.
class UnsupportedIpHelper : public IpHelper {
public:
    std::uint32_t GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool sort) override;
    std::uint32_t GetIfEntry(MIB_IFROW& row) override;
    std::uint32_t GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size) override;
};

}  // namespace netstat::unsupported
