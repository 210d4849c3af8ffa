// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager_lease.h"

#include "bus_connection.h"
#include "lease_fields.h"
#include "lease_record.h"

#include <QHash>

#include <mutex>

namespace netstat::linux_impl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kDhcp4Interface = QStringLiteral("org.freedesktop.NetworkManager.DHCP4Config");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A bus or service that ran out of time is left alone for a while, so that one
// load of many adapters waits for it once rather than once per adapter.
constexpr qint64 kQuietAfterStallMs = 2000;

std::mutex stallMutex;
QHash<QString, QDeadlineTimer> stalledUntil;  // by bus address

void noteStall(const QString& address)
{
    const std::lock_guard lock(stallMutex);
    stalledUntil.insert(address, QDeadlineTimer(kQuietAfterStallMs));
}

bool recentlyStalled(const QString& address)
{
    const std::lock_guard lock(stallMutex);
    const auto found = stalledUntil.constFind(address);
    return found != stalledUntil.constEnd() && !found->hasExpired();
}

// One call to the service within the deadline: the first value of its reply,
// or nullopt on an error, a timeout or a garbled reply.
std::optional<QVariant> ask(bus::BusConnection& connection, const QString& address, const QString& path,
                            const QString& interface, const QString& member, const QStringList& arguments,
                            QDeadlineTimer deadline)
{
    const bus::CallResult result = connection.call({kService, path, interface, member, arguments}, deadline);
    if (result.status == bus::CallStatus::TimedOut)
        noteStall(address);
    if (result.status != bus::CallStatus::Reply)
        return std::nullopt;
    return bus::firstValue(result.message);
}

QByteArray optionText(const QVariantMap& options, const char* key)
{
    const QVariant value = options.value(QString::fromLatin1(key));
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString().toUtf8().trimmed() : QByteArray();
}

bool isObjectPath(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QString>() && value.toString().startsWith(u'/');
}

}  // namespace

std::optional<DhcpLease> leaseFromNmOptions(const QVariantMap& options)
{
    DhcpLease lease;
    lease.address = canonicalIpv4(optionText(options, "ip_address"));
    lease.server = canonicalIpv4(optionText(options, "dhcp_server_identifier"));
    setWinsServers(lease, optionText(options, "netbios_name_servers").simplified().split(' '));
    const auto leaseTime = parseDecimal(optionText(options, "dhcp_lease_time"), kInfiniteLeaseTime);
    lease.neverExpires = leaseTime == kInfiniteLeaseTime;
    lease.expires = lease.neverExpires ? 0 : parseDecimal(optionText(options, "expiry")).value_or(0);
    lease.obtained = obtainedFrom(lease.expires, leaseTime);
    return ifServerKnown(lease);
}

NmAnswer leaseFromNetworkManager(const QString& busAddress, int ifindex, const QString& ifname,
                                 QDeadlineTimer deadline)
{
    if (busAddress.isEmpty() || recentlyStalled(busAddress))
        return {};
    bool timedOut = false;
    auto connection = bus::BusConnection::open(busAddress, deadline, timedOut);
    if (!connection) {
        if (timedOut)
            noteStall(busAddress);
        return {};
    }
    const auto device =
        ask(*connection, busAddress, kManagerPath, kService, QStringLiteral("GetDeviceByIpIface"), {ifname}, deadline);
    if (!device || !isObjectPath(*device))
        return {};
    const auto properties = ask(*connection, busAddress, device->toString(), kProperties, QStringLiteral("GetAll"),
                                {kDeviceInterface}, deadline);
    const QVariantMap props = properties ? properties->toMap() : QVariantMap();
    // The service may manage another network namespace whose device has our name.
    const QVariant index = props.value(QStringLiteral("Ifindex"));
    if (!properties || (index.isValid() && index.toLongLong() != ifindex))
        return {};
    // Only a device the service says it manages is its alone to answer for.
    const QVariant managed = props.value(QStringLiteral("Managed"));
    if (managed.metaType() != QMetaType::fromType<bool>() || !managed.toBool())
        return {};
    const QVariant config = props.value(QStringLiteral("Dhcp4Config"));
    if (!isObjectPath(config))
        return {};
    if (config.toString() == u"/")
        return {true, std::nullopt};
    // Options that do not come in time say nothing; the files may still know.
    const auto options = ask(*connection, busAddress, config.toString(), kProperties, QStringLiteral("Get"),
                             {kDhcp4Interface, QStringLiteral("Options")}, deadline);
    if (!options)
        return {};
    return {true, leaseFromNmOptions(options->toMap())};
}

}  // namespace netstat::linux_impl
