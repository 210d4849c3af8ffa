// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_network.h"

#include <algorithm>
#include <limits>

namespace soak {

using namespace netstat;
using testsupport::makeAdapter;
using testsupport::makeRow;

// Keeps a list of links with running counters and mirrors it into the scripted IP helper. advance,
// replaceAdapters and publish change the entries that answer per-interface queries, while
// scriptRefresh queues the answers for the next listing of interfaces and adapters. Loopback takes
// index 1 and must stay first in the list, since replaceAdapters keeps just the first link.
SoakNetwork::SoakNetwork(testsupport::ScriptedIpHelper& ip) : ip_(ip)
{
    links_.push_back({1, "lo"});
    replaceAdapters(2);
}

void SoakNetwork::advance()
{
    // Up to ~3 MB a second in and ~400 kB out: the in-counter wraps every few
    // thousand ticks on its own, and every unit's display range is crossed.
    std::uniform_int_distribution<std::uint32_t> in(0, 3'000'000);
    std::uniform_int_distribution<std::uint32_t> out(0, 400'000);
    for (Link& link : links_) {
        // vanish with 2 ticks removes the entry in the next two calls; the third adds traffic to
        // the kept counters and publishes the link again.
        if (link.goneTicks > 0) {
            --link.goneTicks;
            ip_.entries.erase(link.index);
            continue;
        }
        link.inOctets += in(random_);  // unsigned: wraps as the record's field does
        link.outOctets += out(random_);
        publish(link);
    }
}

void SoakNetwork::vanish(const std::string& name, int ticks)
{
    for (Link& link : links_) {
        if (link.name == name)
            link.goneTicks = ticks;
    }
}

void SoakNetwork::nearWrap(const std::string& name)
{
    for (Link& link : links_) {
        if (link.name == name)
            link.inOctets = link.outOctets = std::numeric_limits<std::uint32_t>::max() - 1000;
    }
}

void SoakNetwork::replaceAdapters(int count)
{
    for (const Link& link : links_)
        ip_.entries.erase(link.index);
    links_.resize(1);  // loopback stays
    // A new generation makes new names along with the new indices: the constructor's links are
    // veth1-0 and veth1-1, and the next set starts at veth2-0.
    ++generation_;
    for (int i = 0; i < count; ++i) {
        const std::string name = "veth" + std::to_string(generation_) + "-" + std::to_string(i);
        links_.push_back({nextIndex_++, name});
    }
    for (const Link& link : links_)
        publish(link);
}

void SoakNetwork::scriptRefresh()
{
    std::vector<MIB_IFROW> rows;
    std::vector<IP_ADAPTER_INFO> adapters;
    for (const Link& link : links_) {
        rows.push_back(makeRow(link.index, link.name));
        // The remainder keeps the last part of the address between 0 and 249, however high the
        // indices climb.
        if (link.name != "lo")
            adapters.push_back(makeAdapter(link.name, "192.0.2." + std::to_string(link.index % 250)));
    }
    ip_.scriptIfTable(rows);
    if (adapters.empty())
        ip_.adaptersAnswers.push_back({ERROR_NO_DATA, 0, {}});
    else
        ip_.scriptAdapters(adapters);
}

bool SoakNetwork::answers(const std::string& name) const
{
    return std::any_of(links_.begin(), links_.end(), [&](const Link& link) {
        return link.name == name && ip_.entries.count(link.index) == 1;
    });
}

void SoakNetwork::publish(const Link& link)
{
    ip_.setEntry(makeRow(link.index, link.name, link.inOctets, link.outOctets));
}

}  // namespace soak
