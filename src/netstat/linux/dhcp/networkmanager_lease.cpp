#include "networkmanager_lease.h"

#include "lease_fields.h"
#include "lease_record.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>

#include <mutex>

namespace netstat::linux_impl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kDhcp4Interface = QStringLiteral("org.freedesktop.NetworkManager.DHCP4Config");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A service that ran out of time is left alone for a while, so that one load
// of many adapters waits for it once rather than once per adapter.
constexpr qint64 kQuietAfterStallMs = 2000;

std::mutex stallMutex;
QHash<QString, QDeadlineTimer> stalledUntil;  // by connection name

void noteStall(const QDBusConnection& bus)
{
    const std::lock_guard lock(stallMutex);
    stalledUntil.insert(bus.name(), QDeadlineTimer(kQuietAfterStallMs));
}

bool recentlyStalled(const QDBusConnection& bus)
{
    const std::lock_guard lock(stallMutex);
    const auto found = stalledUntil.constFind(bus.name());
    return found != stalledUntil.constEnd() && !found->hasExpired();
}

// One blocking call within the deadline; the first argument of the reply, or
// an invalid variant on an error, a timeout or an empty reply.
QVariant callWithin(const QDBusConnection& bus, QDBusMessage message, QDeadlineTimer deadline)
{
    qint64 left = deadline.remainingTime();
    if (left == 0) {
        noteStall(bus);
        return {};
    }
    if (left < 0)
        left = 250;
    // A service that is not running must stay so: reading a lease never starts one.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(qMin<qint64>(left, 250)));
    const QString error = reply.errorName();
    if (error == u"org.freedesktop.DBus.Error.NoReply" || error == u"org.freedesktop.DBus.Error.Timeout")
        noteStall(bus);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// Unwraps the variant of a Properties reply and a nested a{sv}.
QVariant unwrapped(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QVariantMap asMap(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType)
            return {};
        return qdbus_cast<QVariantMap>(argument);
    }
    return value.toMap();
}

QByteArray optionText(const QVariantMap& options, const char* key)
{
    const QVariant value = unwrapped(options.value(QString::fromLatin1(key)));
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString().toUtf8().trimmed() : QByteArray();
}

}  // namespace

std::optional<DhcpLease> leaseFromNmOptions(const QVariantMap& options)
{
    DhcpLease lease;
    lease.server = canonicalIpv4(optionText(options, "dhcp_server_identifier"));
    setWinsServers(lease, optionText(options, "netbios_name_servers").simplified().split(' '));
    lease.expires = parseDecimal(optionText(options, "expiry")).value_or(0);
    lease.obtained = obtainedFrom(lease.expires, parseDecimal(optionText(options, "dhcp_lease_time")));
    return ifServerKnown(lease);
}

std::optional<DhcpLease> leaseFromNetworkManager(const QDBusConnection& bus, int ifindex, const QString& ifname,
                                                 QDeadlineTimer deadline)
{
    if (!bus.isConnected() || recentlyStalled(bus))
        return std::nullopt;
    auto findDevice = QDBusMessage::createMethodCall(kService, kManagerPath, kService, QStringLiteral("GetDeviceByIpIface"));
    findDevice << ifname;
    const QVariant device = callWithin(bus, findDevice, deadline);
    if (device.metaType() != QMetaType::fromType<QDBusObjectPath>())
        return std::nullopt;

    auto getDevice = QDBusMessage::createMethodCall(kService, device.value<QDBusObjectPath>().path(), kProperties,
                                                    QStringLiteral("GetAll"));
    getDevice << kDeviceInterface;
    const QVariantMap properties = asMap(callWithin(bus, getDevice, deadline));
    // The service may manage another network namespace whose device has our name.
    const QVariant index = unwrapped(properties.value(QStringLiteral("Ifindex")));
    if (index.isValid() && index.toLongLong() != ifindex)
        return std::nullopt;
    const QVariant config = unwrapped(properties.value(QStringLiteral("Dhcp4Config")));
    if (config.metaType() != QMetaType::fromType<QDBusObjectPath>())
        return std::nullopt;
    const QString configPath = config.value<QDBusObjectPath>().path();
    if (configPath == u"/")
        return std::nullopt;

    auto getOptions = QDBusMessage::createMethodCall(kService, configPath, kProperties, QStringLiteral("Get"));
    getOptions << kDhcp4Interface << QStringLiteral("Options");
    return leaseFromNmOptions(asMap(unwrapped(callWithin(bus, getOptions, deadline))));
}

}  // namespace netstat::linux_impl
