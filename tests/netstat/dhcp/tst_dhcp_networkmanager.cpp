// NetworkManager as the first source, against a stand-in service on a private
// bus that this test starts: a lease read, devices it must not take, a hung
// service that must not hold up the load, an absent one that must stay absent.
#include "lease_compare.h"
#include "netstat/linux/dhcp/dhcp_lease_sources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace netstat::linux_impl;

class DhcpNetworkManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void leaseFromService_data();
    void leaseFromService();
    void absentServiceIsNotStarted();
    void hungServiceKeepsBudget();

private:
    std::unique_ptr<QProcess> startStandin(const QStringList& args);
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
        QSKIP("dbus-daemon is not installed (package dbus-daemon)");
    QVERIFY(dir_.isValid());
    // Activating the service would run this script and leave the marker.
    writeFile(dir_.filePath("activate.sh"), "touch " + QFile::encodeName(dir_.filePath("activated")) + "\n");
    writeFile(dir_.filePath("services/org.freedesktop.NetworkManager.service"),
              "[D-BUS Service]\nName=org.freedesktop.NetworkManager\nExec=/bin/sh " +
                  QFile::encodeName(dir_.filePath("activate.sh")) + "\n");
    writeFile(dir_.filePath("bus.conf"),
              "<busconfig>\n<type>session</type>\n<listen>unix:path=" + QFile::encodeName(dir_.filePath("bus")) +
                  "</listen>\n<auth>EXTERNAL</auth>\n<servicedir>" + QFile::encodeName(dir_.filePath("services")) +
                  "</servicedir>\n<policy context=\"default\">\n<allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "<allow eavesdrop=\"true\"/>\n<allow own=\"*\"/>\n</policy>\n</busconfig>\n");
    daemon_.start(dbusDaemon, {"--config-file=" + dir_.filePath("bus.conf"), "--nofork", "--nopidfile",
                               "--print-address"});
    QVERIFY2(daemon_.waitForStarted(5000), "dbus-daemon did not start");
    QVERIFY2(daemon_.waitForReadyRead(10000), qPrintable(daemon_.readAllStandardError()));
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    QVERIFY(!address_.isEmpty());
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

    // The next adapters of the same load do not wait for it again, even once
    // it answers; a later load asks it anew.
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

QTEST_GUILESS_MAIN(DhcpNetworkManagerTest)
#include "tst_dhcp_networkmanager.moc"
