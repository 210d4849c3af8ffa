#include "dhcp_lease.h"

#include "dhcp_lease_sources.h"
#include "dhclient_lease.h"
#include "dhcpcd_lease.h"
#include "lease_fields.h"
#include "lease_file.h"
#include "networkd_lease.h"
#include "networkmanager_lease.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace netstat::linux_impl {

namespace {

// More candidate dhclient files than this means a directory of leftovers.
constexpr int kMaxDhclientFiles = 32;

// Lease files of dhclient in dir matching pattern, newest first.
QFileInfoList dhclientFiles(const QString& dir, const QString& pattern)
{
    return QDir(dir, pattern, QDir::Time, QDir::Files | QDir::Readable).entryInfoList();
}

}  // namespace

LeaseSources systemLeaseSources()
{
    return LeaseSources{QString(), QDBusConnection::systemBus()};
}

std::optional<DhcpLease> leaseFromNetworkd(const QString& root, int ifindex)
{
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
    QFileInfoList files = dhclientFiles(root + QStringLiteral("/var/lib/dhcp"), QStringLiteral("dhclient*.leases"));
    files += dhclientFiles(root + QStringLiteral("/var/lib/NetworkManager"), QStringLiteral("dhclient-*.lease"));
    // The file written last holds the lease in force when several name the interface.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    for (qsizetype i = 0; i < files.size() && i < kMaxDhclientFiles; ++i) {
        const auto file = readLeaseFile(files[i].filePath());
        if (!file)
            continue;
        if (auto lease = parseDhclientLeases(file->bytes, ifname))
            return lease;
    }
    return std::nullopt;
}

std::optional<DhcpLease> leaseFromDhcpcd(const QString& root, const QString& ifname)
{
    const auto file = readLeaseFile(root + QStringLiteral("/var/lib/dhcpcd/%1.lease").arg(ifname));
    if (!file)
        return std::nullopt;
    return parseDhcpcdLease(reinterpret_cast<const std::uint8_t*>(file->bytes.constData()),
                            static_cast<std::size_t>(file->bytes.size()), file->modified);
}

std::optional<DhcpLease> findDhcpLeaseIn(const LeaseSources& sources, int ifindex, const QString& ifname)
{
    if (ifindex <= 0 || !isSafeIfName(ifname))
        return std::nullopt;
    // The adapter list must load even if a source fails in a way we did not foresee.
    try {
        const QDeadlineTimer deadline(sources.busBudget);
        if (auto lease = leaseFromNetworkManager(sources.bus, ifindex, ifname, deadline))
            return lease;
        if (auto lease = leaseFromNetworkd(sources.root, ifindex))
            return lease;
        if (auto lease = leaseFromDhclient(sources.root, ifname))
            return lease;
        return leaseFromDhcpcd(sources.root, ifname);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DhcpLease> findDhcpLease(int ifindex, const QString& ifname)
{
    return findDhcpLeaseIn(systemLeaseSources(), ifindex, ifname);
}

}  // namespace netstat::linux_impl
