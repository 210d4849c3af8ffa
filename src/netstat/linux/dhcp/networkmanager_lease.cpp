// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager_lease.h"

#include "bus_connection.h"
#include "bus_reply.h"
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

// A bus or service that ran out of time is left alone for a while, so that
// loads in quick succession (a refresh pressed again) do not each wait for it.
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

NmDevice nmDeviceFrom(const QVariantMap& properties, int ifindex)
{
    // The service may manage another network namespace whose device has our name.
    const QVariant index = properties.value(QStringLiteral("Ifindex"));
    if (index.isValid() && index.toLongLong() != ifindex)
        return {};
    // Only a device the service says it manages is its alone to answer for.
    const QVariant managed = properties.value(QStringLiteral("Managed"));
    if (managed.metaType() != QMetaType::fromType<bool>() || !managed.toBool())
        return {};
    const QVariant config = properties.value(QStringLiteral("Dhcp4Config"));
    if (!isObjectPath(config))
        return {};
    if (config.toString() == u"/")
        return {NmDevice::Verdict::NoDhcp, {}};
    return {NmDevice::Verdict::Dhcp, config.toString()};
}

NetworkManagerLookup::NetworkManagerLookup(QString busAddress, std::chrono::milliseconds budget)
    : address_(std::move(busAddress)), budget_(budget)
{
}

NetworkManagerLookup::~NetworkManagerLookup() = default;

bool NetworkManagerLookup::connect()
{
    if (started_)
        return !gaveUp_;
    started_ = true;
    deadline_ = QDeadlineTimer(budget_);
    gaveUp_ = true;
    if (address_.isEmpty() || recentlyStalled(address_))
        return false;
    bool timedOut = false;
    auto connection = bus::BusConnection::open(address_, deadline_, timedOut);
    if (!connection) {
        if (timedOut)
            noteStall(address_);
        return false;
    }
    connection_ = std::make_unique<bus::BusConnection>(std::move(*connection));
    gaveUp_ = false;
    return true;
}

// One call to the service within the load's budget: the first value of its
// reply, or nullopt on an error, a timeout or a reply we cannot read.
std::optional<QVariant> NetworkManagerLookup::call(const QString& path, const QString& interface,
                                                   const QString& member, const QStringList& arguments)
{
    if (gaveUp_)
        return std::nullopt;
    const bus::CallResult result = connection_->call({kService, path, interface, member, arguments}, deadline_);
    if (result.status == bus::CallStatus::TimedOut)
        noteStall(address_);
    if (result.status == bus::CallStatus::TimedOut || result.status == bus::CallStatus::Failed) {
        gaveUp_ = true;
        connection_.reset();
    }
    if (result.status != bus::CallStatus::Reply)
        return std::nullopt;
    return bus::firstValue(result.message.get());
}

NmAnswer NetworkManagerLookup::ask(int ifindex, const QString& ifname)
{
    if (!connect())
        return {};
    const auto device = call(kManagerPath, kService, QStringLiteral("GetDeviceByIpIface"), {ifname});
    if (!device || !isObjectPath(*device))
        return {};
    const auto properties = call(device->toString(), kProperties, QStringLiteral("GetAll"), {kDeviceInterface});
    if (!properties)
        return {};
    const NmDevice verdict = nmDeviceFrom(properties->toMap(), ifindex);
    if (verdict.verdict == NmDevice::Verdict::Ignored)
        return {};
    if (verdict.verdict == NmDevice::Verdict::NoDhcp)
        return {true, std::nullopt};
    // Options that do not come in time say nothing; the files may still know.
    const auto options = call(verdict.dhcp4Config, kProperties, QStringLiteral("Get"),
                              {kDhcp4Interface, QStringLiteral("Options")});
    if (!options)
        return {};
    return {true, leaseFromNmOptions(options->toMap())};
}

}  // namespace netstat::linux_impl
