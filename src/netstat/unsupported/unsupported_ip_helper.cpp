// SPDX-License-Identifier: GPL-3.0-or-later
#include "unsupported_ip_helper.h"

namespace netstat::unsupported {

// Answers each of the three queries with the same fixed error code and leaves the arguments
// untouched, so callers get no data.
std::uint32_t UnsupportedIpHelper::GetIfTable(std::uint8_t*, std::uint32_t&, bool) { return ERROR_NOT_SUPPORTED; }

std::uint32_t UnsupportedIpHelper::GetIfEntry(MIB_IFROW&) { return ERROR_NOT_SUPPORTED; }

std::uint32_t UnsupportedIpHelper::GetAdaptersInfo(std::uint8_t*, std::uint32_t&) { return ERROR_NOT_SUPPORTED; }

}  // namespace netstat::unsupported
