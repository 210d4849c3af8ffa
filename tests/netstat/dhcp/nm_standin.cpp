// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for NetworkManager's D-Bus objects on a test's private bus: the
// manager's GetDeviceByIpIface, one Device and one DHCP4Config.
//
// nm_standin ADDRESS MODE IFNAME IFINDEX [KEY=VALUE...]
//   MODE serve: answers; nodhcp: the device has no DHCPv4 configuration;
//   unmanaged: the device is known but not managed, without DHCPv4;
//   hang: owns the name but never answers. The options become Options.
// Prints "ready" once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusError>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdio>

namespace {

const QString kDevicePath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/3");
const QString kConfigPath = QStringLiteral("/org/freedesktop/NetworkManager/DHCP4Config/5");

class NetworkManagerObjects : public QDBusVirtualObject {
    Q_OBJECT

public:
    NetworkManagerObjects(QString ifname, uint ifindex, bool managed, bool hasDhcp, QVariantMap options)
        : ifname_(std::move(ifname)), ifindex_(ifindex), managed_(managed), hasDhcp_(hasDhcp),
          options_(std::move(options))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(answer(message));
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& m) const
    {
        const QVariantList args = m.arguments();
        if (m.path() == u"/org/freedesktop/NetworkManager" && m.member() == u"GetDeviceByIpIface") {
            if (args.value(0).toString() == ifname_)
                return m.createReply(QVariant::fromValue(QDBusObjectPath(kDevicePath)));
            return m.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"),
                                      QStringLiteral("No device found for the requested iface."));
        }
        if (m.path() == kDevicePath && m.member() == u"GetAll") {
            const QVariantMap device{
                {QStringLiteral("Interface"), ifname_},
                {QStringLiteral("Ifindex"), ifindex_},
                {QStringLiteral("Managed"), managed_},
                {QStringLiteral("State"), managed_ ? 100u : 10u},
                {QStringLiteral("Dhcp4Config"), QVariant::fromValue(QDBusObjectPath(hasDhcp_ ? kConfigPath : "/"))},
            };
            return m.createReply(device);
        }
        if (m.path() == kConfigPath && m.member() == u"Get" && args.value(1).toString() == u"Options")
            return m.createReply(QVariant::fromValue(QDBusVariant(options_)));
        return m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not served by the stand-in"));
    }

    QString ifname_;
    uint ifindex_;
    bool managed_;
    bool hasDhcp_;
    QVariantMap options_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QString mode = args[2];
    QVariantMap options;
    for (qsizetype i = 5; i < args.size(); ++i)
        options.insert(args[i].section(u'=', 0, 0), args[i].section(u'=', 1));
    NetworkManagerObjects objects(args[3], args[4].toUInt(), mode != u"unmanaged",
                                  mode != u"nodhcp" && mode != u"unmanaged", options);
    int result = 3;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("standin"));
        if (bus.registerVirtualObject(QStringLiteral("/"), &objects, QDBusConnection::SubPath) &&
            bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"))) {
            std::puts("ready");
            std::fflush(stdout);
            // Owning the name without ever reading a request is what a hung service looks like.
            if (mode == u"hang")
                QThread::sleep(30);
            result = mode == u"hang" ? 0 : app.exec();
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
    return result;
}

#include "nm_standin.moc"
