// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for NetworkManager's D-Bus objects on a test's private bus: the
// manager's GetDeviceByIpIface, and a Device and a DHCP4Config per interface.
//
// nm_standin ADDRESS MODE[@MS] IFNAME[,IFNAME...] IFINDEX[,IFINDEX...] [KEY=VALUE...]
//   MODE serve: answers; nodhcp: the devices have no DHCPv4 configuration;
//   unmanaged: the devices are known but not managed, without DHCPv4;
//   hang: owns the name but never answers. @MS: each answer comes MS
//   milliseconds after its call. The options become every device's Options.
// Prints "ready" once the name is owned, then "call SENDER" for each call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusError>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

QString devicePath(qsizetype i) { return QStringLiteral("/org/freedesktop/NetworkManager/Devices/%1").arg(3 + i); }
QString configPath(qsizetype i) { return QStringLiteral("/org/freedesktop/NetworkManager/DHCP4Config/%1").arg(5 + i); }

class NetworkManagerObjects : public QDBusVirtualObject {
    Q_OBJECT

public:
    NetworkManagerObjects(QStringList ifnames, QStringList ifindexes, bool managed, bool hasDhcp, int delayMs,
                          QVariantMap options)
        : ifnames_(std::move(ifnames)), ifindexes_(std::move(ifindexes)), managed_(managed), hasDhcp_(hasDhcp),
          delayMs_(delayMs), options_(std::move(options))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::printf("call %s\n", qPrintable(message.service()));
        std::fflush(stdout);
        if (delayMs_ <= 0) {
            connection.send(answer(message));
            return true;
        }
        // Each answer on its own timer: slow, as a busy service is, but not one call after another.
        QTimer::singleShot(delayMs_, [connection, reply = answer(message)] { connection.send(reply); });
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& m) const
    {
        const QVariantList args = m.arguments();
        if (m.path() == u"/org/freedesktop/NetworkManager" && m.member() == u"GetDeviceByIpIface") {
            const qsizetype i = ifnames_.indexOf(args.value(0).toString());
            if (i >= 0)
                return m.createReply(QVariant::fromValue(QDBusObjectPath(devicePath(i))));
            return m.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"),
                                      QStringLiteral("No device found for the requested iface."));
        }
        for (qsizetype i = 0; i < ifnames_.size(); ++i) {
            if (m.path() == devicePath(i) && m.member() == u"GetAll") {
                const QVariantMap device{
                    {QStringLiteral("Interface"), ifnames_[i]},
                    {QStringLiteral("Ifindex"), ifindexes_.value(i).toUInt()},
                    {QStringLiteral("Managed"), managed_},
                    {QStringLiteral("State"), managed_ ? 100u : 10u},
                    {QStringLiteral("Dhcp4Config"),
                     QVariant::fromValue(QDBusObjectPath(hasDhcp_ ? configPath(i) : QStringLiteral("/")))},
                };
                return m.createReply(device);
            }
            if (m.path() == configPath(i) && m.member() == u"Get" && args.value(1).toString() == u"Options")
                return m.createReply(QVariant::fromValue(QDBusVariant(options_)));
        }
        return m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not served by the stand-in"));
    }

    QStringList ifnames_;
    QStringList ifindexes_;
    bool managed_;
    bool hasDhcp_;
    int delayMs_;
    QVariantMap options_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QString mode = args[2].section(u'@', 0, 0);
    const int delayMs = args[2].section(u'@', 1).toInt();
    QVariantMap options;
    for (qsizetype i = 5; i < args.size(); ++i)
        options.insert(args[i].section(u'=', 0, 0), args[i].section(u'=', 1));
    NetworkManagerObjects objects(args[3].split(u','), args[4].split(u','), mode != u"unmanaged",
                                  mode != u"nodhcp" && mode != u"unmanaged", delayMs, options);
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
