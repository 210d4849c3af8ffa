// SPDX-License-Identifier: GPL-3.0-or-later
#include "dhcp_lease.h"

#include "dhcp_lease_sources.h"
#include "dhclient_lease.h"
#include "dhcpcd_lease.h"
#include "lease_fields.h"
#include "lease_file.h"
#include "networkd_lease.h"
#include "networkmanager_lease.h"
#include "bus_connection.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <functional>

namespace netstat::linux_impl {

namespace {

// More candidate dhclient files than this means a directory of leftovers.
constexpr int kMaxDhclientFiles = 32;

using LeaseTest = std::function<bool(const DhcpLease&)>;

// Accepts whatever a source names: the test used where no current address is there to compare
// with.
bool anyLease(const DhcpLease&) { return true; }

// An interface without an IPv4 address has no lease to look for.
bool leaseCanFit(const CurrentAddress& current)
{
    const QString address = canonicalIpv4(current.address.toLatin1());
    return !address.isEmpty() && address != u"0.0.0.0";
}

// Lease files of dhclient in dir matching pattern, newest first.
QFileInfoList dhclientFiles(const QString& dir, const QString& pattern)
{
    // A directory that does not exist gives an empty list, so a system without dhclient needs no
    // check of its own.
    return QDir(dir, pattern, QDir::Time, QDir::Files | QDir::Readable).entryInfoList();
}

// The lease of the newest dhclient file whose last block for ifname passes counts.
std::optional<DhcpLease> dhclientLease(const QString& root, const QString& ifname, const LeaseTest& counts)
{
    QFileInfoList files = dhclientFiles(root + QStringLiteral("/var/lib/dhcp"), QStringLiteral("dhclient*.leases"));
    files += dhclientFiles(root + QStringLiteral("/var/lib/NetworkManager"), QStringLiteral("dhclient-*.lease"));
    // The file written last holds the lease in force when several name the interface.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Each list came sorted, but the two joined are not. On equal times the stable sort keeps
        // files from /var/lib/dhcp ahead.
        return a.lastModified() > b.lastModified();
    });
    // The cap applies after sorting, so the oldest files are the ones left out. Files that cannot
    // be read use up a place as well.
    for (qsizetype i = 0; i < files.size() && i < kMaxDhclientFiles; ++i) {
        const auto file = readLeaseFile(files[i].filePath());
        if (!file)
            continue;
        // A file without a usable block for ifname, or whose lease fails counts, does not end the
        // search: the next older file is tried.
        auto lease = parseDhclientLeases(file->bytes, ifname, file->modified);
        if (lease && counts(*lease))
            return lease;
    }
    return std::nullopt;
}

}  // namespace

LeaseSources systemLeaseSources()
{
    // The empty root leaves the paths absolute; busBudget keeps its default.
    return LeaseSources{QString(), bus::systemBusAddress()};
}

bool leaseInForce(const DhcpLease& lease, const CurrentAddress& current)
{
    // An empty lease.address can never match, since leaseCanFit has shown the current one to be
    // non-empty. Only the current address is normalised here, so sources must store theirs in
    // canonicalIpv4's form.
    if (!leaseCanFit(current) || lease.address != canonicalIpv4(current.address.toLatin1()))
        return false;
    // The end itself is outside the lease: with expires 1000, now 999 counts and now 1000 does
    // not.
    return lease.neverExpires || lease.expires == 0 || lease.expires > current.now;
}

std::optional<DhcpLease> leaseFromNetworkd(const QString& root, int ifindex)
{
    // Two steps: the link's state file, named by ifindex, gives the path of the lease file, which
    // is then read under the same root.
    const auto state = readLeaseFile(root + QStringLiteral("/run/systemd/netif/links/%1").arg(ifindex));
    if (!state)
        return std::nullopt;
    const QString leasePath = parseNetworkdLinkState(state->bytes);
    if (leasePath.isEmpty())
        return std::nullopt;
    const auto lease = readLeaseFile(root + leasePath);
    return lease ? parseNetworkdLease(lease->bytes, lease->modified) : std::nullopt;
}

std::optional<DhcpLease> leaseFromDhclient(const QString& root, const QString& ifname)
{
    return dhclientLease(root, ifname, anyLease);
}

std::optional<DhcpLease> leaseFromDhcpcd(const QString& root, const QString& ifname)
{
    // ifname becomes part of a path here, so it must have passed isSafeIfName, as findDhcpLeaseIn
    // makes sure before it calls this.
    const auto file = readLeaseFile(root + QStringLiteral("/var/lib/dhcpcd/%1.lease").arg(ifname));
    if (!file)
        return std::nullopt;
    return parseDhcpcdLease(reinterpret_cast<const std::uint8_t*>(file->bytes.constData()),
                            static_cast<std::size_t>(file->bytes.size()), file->modified);
}

DhcpLeaseLookup::DhcpLeaseLookup() : DhcpLeaseLookup(systemLeaseSources()) {}

DhcpLeaseLookup::DhcpLeaseLookup(const LeaseSources& sources)
    : sources_(std::make_unique<LeaseSources>(sources)),
      networkManager_(std::make_unique<NetworkManagerLookup>(sources.busAddress, sources.busBudget))
{
}

DhcpLeaseLookup::~DhcpLeaseLookup() = default;

std::optional<DhcpLease> DhcpLeaseLookup::find(int ifindex, const QString& ifname,
                                               const std::optional<CurrentAddress>& current)
{
    if (ifindex <= 0 || !isSafeIfName(ifname))
        return std::nullopt;
    if (current && !leaseCanFit(*current))
        return std::nullopt;
    const LeaseTest counts = current ? LeaseTest([&current](const DhcpLease& lease) { return leaseInForce(lease, *current); })
                                     : LeaseTest(anyLease);
    const auto accepted = [&counts](std::optional<DhcpLease> lease) {
        return lease && counts(*lease) ? lease : std::nullopt;
    };
    // The adapter list must load even if a source fails in a way we did not foresee.
    try {
        const NmAnswer nm = networkManager_->ask(ifindex, ifname);
        if (nm.managed)
            return accepted(nm.lease);
        const QString& root = sources_->root;
        if (auto lease = accepted(leaseFromNetworkd(root, ifindex)))
            return lease;
        if (auto lease = dhclientLease(root, ifname, counts))
            return lease;
        return accepted(leaseFromDhcpcd(root, ifname));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DhcpLease> findDhcpLeaseIn(const LeaseSources& sources, int ifindex, const QString& ifname,
                                         const std::optional<CurrentAddress>& current)
{
    return DhcpLeaseLookup(sources).find(ifindex, ifname, current);
}

}  // namespace netstat::linux_impl
