// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the adapter list, so that its first entry, which start-up and
// refresh select, is the link a user means to watch.
#pragma once

#include "address_facts.h"
#include "link_facts.h"
#include "route_facts.h"

#include <vector>

namespace netstat::linux_impl {

// Sorts links into four groups: those an IPv4 default route leaves by, lowest
// metric first; those an IPv6 default route leaves by (and no IPv4 one), lowest
// metric first; those up with carrier and an IPv4 address; the rest. Within a
// group, and between equal metrics, ascending index. Never fails.
void orderAdapters(std::vector<LinkFacts>& links, const std::vector<AddressFacts>& addresses,
                   const std::vector<DefaultExit>& exits);

}  // namespace netstat::linux_impl
