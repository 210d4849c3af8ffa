// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager as the first source, against a stand-in service on a private
// bus that this test starts: a lease read, devices it must not take, a hung
// service that must not hold up the load, an absent one that must stay absent,
// a bus that never accepts, and a slow service that many adapters of one load
// must wait for once, not once each.
#include "skip_or_fail.h"
#include "lease_compare.h"
#include "netstat/linux/dhcp/bus_connection.h"
#include "netstat/linux/dhcp/dhcp_lease_sources.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <memory>
#include <optional>
#include <vector>

using namespace netstat::linux_impl;
namespace bus = netstat::linux_impl::bus;

class DhcpNetworkManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void leaseFromService_data();
    void leaseFromService();
    void absentServiceIsNotStarted();
    void hungServiceKeepsBudget();
    void managedDeviceIsFinal_data();
    void managedDeviceIsFinal();
    void stoppedBusKeepsBudget();
    void neverAcceptingBusFailsAtOnce();
    void loadSharesOneBudget();

private:
    std::unique_ptr<QProcess> startStandin(const QStringList& args);
    QString startBus(QProcess& daemon, const QString& name);
    LeaseSources sources() const;
    void writeFile(const QString& path, const QByteArray& bytes);

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

void DhcpNetworkManagerTest::writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void DhcpNetworkManagerTest::initTestCase()
{
    const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbusDaemon.isEmpty())
        VELKARO_SKIP("dbus-daemon is not installed (package dbus-daemon)");
    QVERIFY(dir_.isValid());
    // Activating the service would run this script and leave the marker.
    writeFile(dir_.filePath("activate.sh"), "touch " + QFile::encodeName(dir_.filePath("activated")) + "\n");
    writeFile(dir_.filePath("services/org.freedesktop.NetworkManager.service"),
              "[D-BUS Service]\nName=org.freedesktop.NetworkManager\nExec=/bin/sh " +
                  QFile::encodeName(dir_.filePath("activate.sh")) + "\n");
    address_ = startBus(daemon_, QStringLiteral("bus"));
    QVERIFY(!address_.isEmpty());
}

// A private bus daemon listening in this test's folder; its address, or the
// empty text when it did not come up.
QString DhcpNetworkManagerTest::startBus(QProcess& daemon, const QString& name)
{
    const QString config = dir_.filePath(name + ".conf");
    writeFile(config,
              "<busconfig>\n<type>session</type>\n<listen>unix:path=" + QFile::encodeName(dir_.filePath(name)) +
                  "</listen>\n<auth>EXTERNAL</auth>\n<servicedir>" + QFile::encodeName(dir_.filePath("services")) +
                  "</servicedir>\n<policy context=\"default\">\n<allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "<allow eavesdrop=\"true\"/>\n<allow own=\"*\"/>\n</policy>\n</busconfig>\n");
    daemon.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                 {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(10000)) {
        qWarning("dbus-daemon did not come up: %s", daemon.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(daemon.readLine().trimmed());
}

void DhcpNetworkManagerTest::cleanupTestCase()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

std::unique_ptr<QProcess> DhcpNetworkManagerTest::startStandin(const QStringList& args)
{
    auto standin = std::make_unique<QProcess>();
    standin->start(QStringLiteral(NM_STANDIN), QStringList{address_} + args);
    if (!standin->waitForReadyRead(10000) || !standin->readLine().startsWith("ready"))
        qWarning("stand-in did not come up: %s", standin->readAllStandardError().constData());
    return standin;
}

static void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

LeaseSources DhcpNetworkManagerTest::sources() const
{
    // The file root is this test's folder, where no lease file lies unless a test puts one.
    return LeaseSources{dir_.path(), address_};
}

void DhcpNetworkManagerTest::leaseFromService_data()
{
    QTest::addColumn<QStringList>("standin");
    QTest::addColumn<int>("ifindex");
    QTest::addColumn<QString>("ifname");
    QTest::addColumn<ExpectedLease>("expected");
    const QStringList full{"dhcp_server_identifier=198.51.100.1", "netbios_name_servers=198.51.100.5 198.51.100.6",
                           "expiry=1797750600", "dhcp_lease_time=600", "ip_address=198.51.100.50"};

    QTest::newRow("all options") << (QStringList{"serve", "eth0", "7"} + full) << 7 << "eth0"
        << knownLease("198.51.100.1", "198.51.100.5", "198.51.100.6", 1797750000, 1797750600);
    QTest::newRow("one WINS, no lease time")
        << QStringList{"serve", "eth0", "7", "dhcp_server_identifier=198.51.100.1",
                       "netbios_name_servers=198.51.100.5", "expiry=1797750600"}
        << 7 << "eth0" << knownLease("198.51.100.1", "198.51.100.5", "", 0, 1797750600);
    QTest::newRow("device of another namespace") << (QStringList{"serve", "eth0", "12"} + full) << 7 << "eth0"
                                                 << unknownLease();
    QTest::newRow("unknown device") << (QStringList{"serve", "eth0", "7"} + full) << 8 << "eth1" << unknownLease();
    QTest::newRow("no DHCPv4 configuration") << (QStringList{"nodhcp", "eth0", "7"} + full) << 7 << "eth0"
                                             << unknownLease();
    QTest::newRow("server not an address")
        << QStringList{"serve", "eth0", "7", "dhcp_server_identifier=gateway", "expiry=1797750600"} << 7 << "eth0"
        << unknownLease();
}

void DhcpNetworkManagerTest::leaseFromService()
{
    QFETCH(QStringList, standin);
    QFETCH(int, ifindex);
    QFETCH(QString, ifname);
    QFETCH(ExpectedLease, expected);
    const auto service = startStandin(standin);
    compareLease(findDhcpLeaseIn(sources(), ifindex, ifname), expected);
    stop(*service);
}

void DhcpNetworkManagerTest::hungServiceKeepsBudget()
{
    const auto service = startStandin({"hang", "eth0", "7", "dhcp_server_identifier=198.51.100.1"});
    writeFile(dir_.filePath("var/lib/dhcp/dhclient.leases"),
              "lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.1;\n}\n");
    QElapsedTimer elapsed;
    elapsed.start();
    const auto lease = findDhcpLeaseIn(sources(), 7, "eth0");
    // Loose on purpose: without the budget a call waits D-Bus's default 25 s.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    // The load goes on to the files once the service has had its time.
    QVERIFY(lease.has_value());
    QCOMPARE(lease->server, QStringLiteral("192.0.2.1"));
    stop(*service);

    // Loads right after (each lookup here is a load of its own) do not wait
    // for it again, even once it answers; a later load asks it anew.
    const auto answering = startStandin({"serve", "eth0", "7", "dhcp_server_identifier=198.51.100.1"});
    QCOMPARE(findDhcpLeaseIn(sources(), 7, "eth0")->server, QStringLiteral("192.0.2.1"));
    QTRY_COMPARE_WITH_TIMEOUT(findDhcpLeaseIn(sources(), 7, "eth0")->server, QStringLiteral("198.51.100.1"), 10000);
    QVERIFY(QFile::remove(dir_.filePath("var/lib/dhcp/dhclient.leases")));
    stop(*answering);
}

void DhcpNetworkManagerTest::absentServiceIsNotStarted()
{
    QVERIFY(!findDhcpLeaseIn(sources(), 7, "eth0").has_value());
    QVERIFY2(!QFile::exists(dir_.filePath("activated")), "the lookup started NetworkManager through the bus");
}

// A device the service manages is its alone to answer for: without DHCPv4
// the lease files are not asked, even when one names the interface.
void DhcpNetworkManagerTest::managedDeviceIsFinal_data()
{
    QTest::addColumn<QStringList>("standin");
    QTest::addColumn<QString>("server");  // empty: no lease
    QTest::addColumn<bool>("neverExpires");
    const QStringList lease{"dhcp_server_identifier=198.51.100.1", "ip_address=192.0.2.50", "expiry=1797750600",
                            "dhcp_lease_time=600"};
    QTest::newRow("managed, no DHCPv4: files not asked") << (QStringList{"nodhcp", "eth0", "7"} + lease) << ""
                                                           << false;
    QTest::newRow("not managed: files asked") << (QStringList{"unmanaged", "eth0", "7"} + lease) << "192.0.2.1"
                                              << false;
    QTest::newRow("managed, DHCPv4: the service's lease") << (QStringList{"serve", "eth0", "7"} + lease)
                                                          << "198.51.100.1" << false;
    QTest::newRow("managed, lease for another address")
        << QStringList{"serve", "eth0", "7", "dhcp_server_identifier=198.51.100.1", "ip_address=192.0.2.51",
                       "expiry=1797750600", "dhcp_lease_time=600"}
        << "" << false;
    QTest::newRow("managed, infinite lease")
        << QStringList{"serve", "eth0", "7", "dhcp_server_identifier=198.51.100.1", "ip_address=192.0.2.50",
                       "dhcp_lease_time=4294967295"}
        << "198.51.100.1" << true;
}

void DhcpNetworkManagerTest::managedDeviceIsFinal()
{
    QFETCH(QStringList, standin);
    QFETCH(QString, server);
    QFETCH(bool, neverExpires);
    writeFile(dir_.filePath("var/lib/dhcp/dhclient.leases"),
              "lease {\n  interface \"eth0\";\n  fixed-address 192.0.2.50;\n"
              "  option dhcp-server-identifier 192.0.2.1;\n  expire epoch 1797750600;\n}\n");
    const auto service = startStandin(standin);
    const auto lease = findDhcpLeaseIn(sources(), 7, "eth0", CurrentAddress{QStringLiteral("192.0.2.50"), 1797745000});
    stop(*service);
    QVERIFY(QFile::remove(dir_.filePath("var/lib/dhcp/dhclient.leases")));
    QCOMPARE(lease.has_value(), !server.isEmpty());
    if (lease) {
        QCOMPARE(lease->server, server);
        QCOMPARE(lease->neverExpires, neverExpires);
    }
}

// A bus daemon that accepts connections but never answers them (stopped):
// neither connecting nor a whole lookup may wait past the budget, and the
// lease files still answer.
void DhcpNetworkManagerTest::stoppedBusKeepsBudget()
{
    QProcess stopped;
    const QString address = startBus(stopped, QStringLiteral("stopped-bus"));
    QVERIFY(!address.isEmpty());
    QCOMPARE(::kill(static_cast<pid_t>(stopped.processId()), SIGSTOP), 0);
    writeFile(dir_.filePath("var/lib/dhcp/dhclient.leases"),
              "lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.1;\n}\n");

    QElapsedTimer elapsed;
    elapsed.start();
    bool timedOut = false;
    const auto connection = bus::BusConnection::open(address, QDeadlineTimer(250), timedOut);
    const qint64 connectMs = elapsed.restart();
    const auto lease = findDhcpLeaseIn(LeaseSources{dir_.path(), address}, 7, "eth0");
    const qint64 lookupMs = elapsed.elapsed();

    ::kill(static_cast<pid_t>(stopped.processId()), SIGCONT);
    stop(stopped);
    QVERIFY(QFile::remove(dir_.filePath("var/lib/dhcp/dhclient.leases")));
    QVERIFY(!connection.has_value());
    QVERIFY(timedOut);
    // Loose on purpose: what fails is a connection that waits for ever.
    QVERIFY2(connectMs < 5000, qPrintable(QString::number(connectMs)));
    QVERIFY2(lookupMs < 5000, qPrintable(QString::number(lookupMs)));
    QVERIFY(lease.has_value());
    QCOMPARE(lease->server, QStringLiteral("192.0.2.1"));
}

// A bus socket whose backlog is full (a daemon that never accepts): the
// connection fails at once rather than waiting, and the files answer.
void DhcpNetworkManagerTest::neverAcceptingBusFailsAtOnce()
{
    const QByteArray path = QFile::encodeName(dir_.filePath("full-bus"));
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    QVERIFY(static_cast<std::size_t>(path.size()) < sizeof socketAddress.sun_path);
    std::memcpy(socketAddress.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const auto* any = reinterpret_cast<const sockaddr*>(&socketAddress);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    QCOMPARE(::bind(listener, any, sizeof socketAddress), 0);
    QCOMPARE(::listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(client, any, sizeof socketAddress) != 0) {
            const bool full = errno == EAGAIN;
            ::close(client);
            QVERIFY2(full, std::strerror(errno));
            break;
        }
        queued.push_back(client);
    }
    writeFile(dir_.filePath("var/lib/dhcp/dhclient.leases"),
              "lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.1;\n}\n");
    const QString address = QStringLiteral("unix:path=") + QString::fromUtf8(path);

    QElapsedTimer elapsed;
    elapsed.start();
    bool timedOut = true;
    const auto connection = bus::BusConnection::open(address, QDeadlineTimer(250), timedOut);
    const auto lease = findDhcpLeaseIn(LeaseSources{dir_.path(), address}, 7, "eth0");
    const qint64 ms = elapsed.elapsed();

    for (const int client : queued)
        ::close(client);
    ::close(listener);
    QVERIFY(QFile::remove(dir_.filePath("var/lib/dhcp/dhclient.leases")));
    QVERIFY(!connection.has_value());
    QVERIFY2(!timedOut, "a full backlog is a failure at once, not a wait for the deadline");
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    QVERIFY(lease.has_value());
    QCOMPARE(lease->server, QStringLiteral("192.0.2.1"));
}

// 40 adapters of one load against a service that answers every call 80 ms
// late: one connection asks, the load's one budget leaves room for one
// adapter's three calls at most, and every other adapter takes the files'
// answer. Last of the tests: its timeout leaves the bus alone for a while.
void DhcpNetworkManagerTest::loadSharesOneBudget()
{
    constexpr int kAdapters = 40;
    QStringList names;
    QStringList indexes;
    QByteArray leases;
    for (int i = 0; i < kAdapters; ++i) {
        names << QStringLiteral("nm%1").arg(i);
        indexes << QString::number(100 + i);
        leases += "lease {\n  interface \"" + names.last().toLatin1() + "\";\n"
                  "  option dhcp-server-identifier 192.0.2.1;\n}\n";
    }
    writeFile(dir_.filePath("var/lib/dhcp/dhclient.leases"), leases);
    const auto service = startStandin({"serve@80", names.join(u','), indexes.join(u','),
                                       "dhcp_server_identifier=198.51.100.1", "dhcp_lease_time=600"});

    int fromService = 0;
    {
        DhcpLeaseLookup load(sources());
        for (int i = 0; i < kAdapters; ++i) {
            const auto lease = load.find(100 + i, names[i], std::nullopt);
            QVERIFY2(lease.has_value(), qPrintable(names[i]));
            QVERIFY2(lease->server == u"198.51.100.1" || lease->server == u"192.0.2.1", qPrintable(lease->server));
            fromService += lease->server == u"198.51.100.1" ? 1 : 0;
        }
    }
    stop(*service);
    QVERIFY(QFile::remove(dir_.filePath("var/lib/dhcp/dhclient.leases")));
    QSet<QByteArray> senders;
    for (const QByteArray& line : service->readAllStandardOutput().split('\n'))
        if (line.startsWith("call "))
            senders.insert(line.mid(5));
    QCOMPARE(senders.size(), 1);
    QVERIFY2(fromService <= 1, qPrintable(QString::number(fromService)));
}

QTEST_GUILESS_MAIN(DhcpNetworkManagerTest)
#include "tst_dhcp_networkmanager.moc"
