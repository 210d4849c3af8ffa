// SPDX-License-Identifier: GPL-3.0-or-later
#include "linux_ip_helper.h"

#include "adapter_order.h"
#include "adapter_records.h"
#include "link_change_flag.h"
#include "link_records.h"
#include "link_subscriber.h"
#include "link_watch.h"
#include "rtnl_requests.h"
#include "sysfs_link.h"

#include <QString>

#include <linux/if_arp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace netstat::linux_impl {

// The socket lives as long as the helper, so the per-second query costs one
// request and one reply. Sysfs facts are remembered from the last full load,
// because the per-second query must not read files.
struct LinuxIpHelper::State {
    NetlinkSocket socket;
    // One subscription serves both its consumers: the table's watch and the
    // per-second query's flag.
    LinkSubscriber subscriber;
    LinkWatch watch{subscriber};
    // The per-second query's link, as its last full query found it. While no
    // link notification came since, only its counters are asked for: the
    // kernel then fills a few counters instead of every attribute of the link.
    LinkChangeFlag linkChanged{subscriber};
    std::optional<LinkFacts> lastLink;
    bool countersAlone = true;  // false once the kernel refused RTM_GETSTATS
    struct Remembered {
        std::string name;
        SysfsFacts sysfs;
    };
    std::map<std::uint32_t, Remembered> sysfsByIndex;

    std::vector<SysfsFacts> refreshSysfs(const std::vector<LinkFacts>& links)
    {
        std::vector<SysfsFacts> facts;
        sysfsByIndex.clear();
        for (const LinkFacts& link : links) {
            facts.push_back(readSysfsFacts(link.name));
            sysfsByIndex[link.index] = {link.name, facts.back()};
        }
        return facts;
    }

    SysfsFacts rememberedSysfs(const LinkFacts& link) const
    {
        const auto found = sysfsByIndex.find(link.index);
        // An index reused by a new link with another name gets nothing stale.
        if (found == sysfsByIndex.end() || found->second.name != link.name)
            return {};
        return found->second.sysfs;
    }

    // index -> name of the links the last table held.
    std::map<std::uint32_t, std::string> tableNames() const
    {
        std::map<std::uint32_t, std::string> names;
        for (const auto& [index, remembered] : sysfsByIndex)
            names.emplace(index, remembered.name);
        return names;
    }
};

LinuxIpHelper::LinuxIpHelper() : state_(std::make_unique<State>()) {}

LinuxIpHelper::~LinuxIpHelper() = default;

namespace {

bool fitsIn(std::uint64_t needed, const std::uint8_t* buffer, std::uint32_t& size)
{
    if (buffer && needed <= size)
        return true;
    size = static_cast<std::uint32_t>(needed);
    return false;
}

}  // namespace

std::uint32_t LinuxIpHelper::GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool)
{
    auto links = dumpLinks(state_->socket);
    if (!links)
        return ERROR_GEN_FAILURE;
    // Always sorted: the kernel's dump order is not promised.
    std::sort(links->begin(), links->end(),
              [](const LinkFacts& a, const LinkFacts& b) { return a.index < b.index; });
    const std::uint64_t needed = MIB_IFTABLE_ROWS_OFFSET + links->size() * sizeof(MIB_IFROW);
    if (needed > std::numeric_limits<std::uint32_t>::max())
        return ERROR_GEN_FAILURE;
    if (!fitsIn(needed, buffer, size))
        return ERROR_INSUFFICIENT_BUFFER;

    const std::vector<SysfsFacts> sysfs = state_->refreshSysfs(*links);
    const auto count = static_cast<std::uint32_t>(links->size());
    std::memcpy(buffer, &count, sizeof count);
    for (std::size_t i = 0; i < links->size(); ++i) {
        const MIB_IFROW row = makeIfRow((*links)[i], sysfs[i]);
        std::memcpy(buffer + MIB_IFTABLE_ROWS_OFFSET + i * sizeof row, &row, sizeof row);
    }
    return NO_ERROR;
}

std::uint32_t LinuxIpHelper::GetIfEntry(MIB_IFROW& row)
{
    if (row.dwIndex == 0 || row.dwIndex > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return ERROR_FILE_NOT_FOUND;
    State& state = *state_;
    // Looked at first, so a change that comes later is seen on the next call.
    const bool changed = state.linkChanged.takeChanged();
    int kernelError = 0;
    if (!changed && state.countersAlone && state.lastLink && state.lastLink->index == row.dwIndex) {
        if (const auto counters = queryLinkCounters(state.socket, row.dwIndex, kernelError)) {
            LinkFacts link = *state.lastLink;
            link.counters = *counters;
            row = makeIfRow(link, state.rememberedSysfs(link));
            return NO_ERROR;
        }
        if (kernelError == EOPNOTSUPP || kernelError == EINVAL)
            state.countersAlone = false;  // an older kernel: whole links from now on
        // Anything else is answered by the whole query below, as without the shortcut.
    }
    state.lastLink.reset();
    kernelError = 0;
    const auto link = queryLink(state.socket, row.dwIndex, kernelError);
    if (!link)
        return kernelError == ENODEV ? ERROR_FILE_NOT_FOUND : ERROR_GEN_FAILURE;
    state.lastLink = *link;
    row = makeIfRow(*link, state.rememberedSysfs(*link));
    return NO_ERROR;
}

std::uint32_t LinuxIpHelper::GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size)
{
    auto links = dumpLinks(state_->socket);
    if (!links)
        return ERROR_GEN_FAILURE;
    std::sort(links->begin(), links->end(),
              [](const LinkFacts& a, const LinkFacts& b) { return a.index < b.index; });
    std::erase_if(*links, [](const LinkFacts& link) { return link.hardwareType == ARPHRD_LOOPBACK; });
    if (links->empty())
        return ERROR_NO_DATA;
    const std::uint64_t needed = links->size() * sizeof(IP_ADAPTER_INFO);
    if (needed > std::numeric_limits<std::uint32_t>::max())
        return ERROR_GEN_FAILURE;
    if (!fitsIn(needed, buffer, size))
        return ERROR_BUFFER_OVERFLOW;

    const auto addresses = dumpAddresses(state_->socket);
    const auto routes = dumpDefaultRoutes(state_->socket);
    if (!addresses || !routes)
        return ERROR_GEN_FAILURE;
    orderAdapters(*links, *addresses, routes->exits);
    const LeaseClock now = leaseClockNow();
    DhcpLeaseLookup dhcp;  // one bus connection and one budget for the whole load
    for (std::size_t i = 0; i < links->size(); ++i) {
        const LinkFacts& link = (*links)[i];
        const SysfsFacts sysfs = readSysfsFacts(link.name);
        const AddressFacts* address = firstAddressOf(*addresses, link.index);
        AdapterFacts facts{link, interfaceType(link.hardwareType, link.kind, sysfs.wireless), address,
                           gatewayOf(routes->gateways, link.index),
                           dhcp.find(static_cast<int>(link.index), QString::fromUtf8(link.name),
                                     currentAddressOf(address, now))};
        IP_ADAPTER_INFO record = makeAdapterRecord(facts, now);
        const bool last = i + 1 == links->size();
        record.Next = last ? 0 : static_cast<std::uint32_t>((i + 1) * sizeof record);
        std::memcpy(buffer + i * sizeof record, &record, sizeof record);
    }
    return NO_ERROR;
}

int LinuxIpHelper::linkChangeDescriptor() { return state_->watch.descriptor(); }

bool LinuxIpHelper::takeLinkChanges() { return state_->watch.takeChanges(state_->tableNames()); }

}  // namespace netstat::linux_impl
