// SPDX-License-Identifier: GPL-3.0-or-later
// A link's facts as an interface row.
#pragma once

#include "link_facts.h"
#include "netstat/records.h"
#include "sysfs_link.h"

#include <cstdint>
#include <string>

namespace netstat::linux_impl {

// dwType / Type: loopback, ppp and tunnels from the hardware type or the
// virtual link's kind; wireless from sysfs; other ethernet-framed links are
// ethernet; anything else is "other".
std::uint32_t interfaceType(std::uint16_t hardwareType, const std::string& kind, bool wireless);

// The whole row: index, names, type, MTU, speed, hardware address, status and
// the low 32 bits of the counters. Never fails.
MIB_IFROW makeIfRow(const LinkFacts& link, const SysfsFacts& sysfs);

}  // namespace netstat::linux_impl
