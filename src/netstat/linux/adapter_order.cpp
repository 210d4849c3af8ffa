// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_order.h"

#include <linux/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace netstat::linux_impl {

namespace {

// Reorders the links in place: those with an IPv4 default route first, then those with only an
// IPv6 one, then links that are up with carrier and an address, then the rest. Each link gets a
// Rank from its routes, flags and addresses, and sorting compares group, metric and index in turn.
// The enumerators' order is therefore the sort order.
enum Group { Ipv4Default, Ipv6Default, Connected, Other };

struct Rank {
    Group group = Other;
    std::uint32_t metric = 0;
    std::uint32_t index = 0;

    bool operator<(const Rank& other) const
    {
        return std::tie(group, metric, index) < std::tie(other.group, other.metric, other.index);
    }
};

// The lowest metric of the default routes of family that leave by index.
bool lowestMetric(const std::vector<DefaultExit>& exits, std::uint8_t family, std::uint32_t index,
                  std::uint32_t& metric)
{
    bool found = false;
    metric = std::numeric_limits<std::uint32_t>::max();
    for (const DefaultExit& exit : exits)
        if (exit.family == family && exit.outputIndex == index) {
            metric = std::min(metric, exit.metric);
            found = true;
        }
    return found;
}

Rank rankOf(const LinkFacts& link, const std::vector<AddressFacts>& addresses,
            const std::vector<DefaultExit>& exits)
{
    Rank rank{Other, 0, link.index};
    // A link with default routes in both families stays in the IPv4 group with its IPv4 metric.
    if (lowestMetric(exits, AF_INET, link.index, rank.metric)) {
        rank.group = Ipv4Default;
        return rank;
    }
    if (lowestMetric(exits, AF_INET6, link.index, rank.metric)) {
        rank.group = Ipv6Default;
        return rank;
    }
    // The failed lookups left the largest 32-bit value here; with 0, index alone orders links
    // inside the two remaining groups.
    rank.metric = 0;
    const bool carrier = (link.flags & IFF_UP) && (link.flags & IFF_LOWER_UP);
    const bool addressed = std::any_of(addresses.begin(), addresses.end(),
                                       [&](const AddressFacts& a) { return a.index == link.index; });
    if (carrier && addressed)
        rank.group = Connected;
    return rank;
}

}  // namespace

void orderAdapters(std::vector<LinkFacts>& links, const std::vector<AddressFacts>& addresses,
                   const std::vector<DefaultExit>& exits)
{
    std::vector<std::pair<Rank, LinkFacts>> ranked;
    ranked.reserve(links.size());
    // The rank is computed before the pair's constructor moves the link's contents out, so rankOf
    // still reads an intact link.
    for (LinkFacts& link : links)
        ranked.emplace_back(rankOf(link, addresses, exits), std::move(link));
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ranked.size(); ++i)
        links[i] = std::move(ranked[i].second);
}

}  // namespace netstat::linux_impl
