// SPDX-License-Identifier: GPL-3.0-or-later
// The file sources as findDhcpLeaseIn meets them: a fixture tree laid out
// under a temporary root, with files that are missing, too large or not files.
#include "lease_compare.h"
#include "netstat/linux/dhcp/dhcp_lease_sources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace netstat::linux_impl;

// Looks leases up with findDhcpLeaseIn in a tree of lease files built under a temporary root.
// init() lays down one file each for networkd, dhclient and dhcpcd; a test then adds, removes or
// overwrites files and asks for an interface by index and name. sources() passes that root along
// with a bus address where nobody listens. The three fixtures name different servers, so the
// server in the result tells which file answered.
class DhcpLeaseSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sourcesInOrder_data();
    void sourcesInOrder();
    void newestDhclientFileWins();
    void unusableNetworkdLeaseFallsThrough_data();
    void unusableNetworkdLeaseFallsThrough();
    void unsafeNameReadsNothing_data();
    void unsafeNameReadsNothing();
    void leaseInForceOnly_data();
    void leaseInForceOnly();
    void staleSourceGivesWayToCurrent();

private:
    // The default time is the one sourcesInOrder_data() calls m. Its networkd and dhcpcd rows
    // expect a lease to start at the file's modification time, so the two values must change
    // together.
    void write(const QString& relative, const QByteArray& bytes, qint64 mtime = 1797740000);
    LeaseSources sources() const;

    // Optional so that init() can destroy the old folder and make a new one in place; the paths in
    // sources() are valid only until then.
    std::optional<QTemporaryDir> root_;
};

// Returns a value, so QVERIFY, which returns nothing on failure, can't be used here. A missing
// fixture ends the whole run instead.
static QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(DHCP_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", name);
    return file.readAll();
}

// A dhcpcd lease with server 192.0.2.9 and a 600 s lease.
static QByteArray dhcpcdMessage()
{
    // The fixed part of a BOOTP message takes 236 bytes; the options follow it.
    QByteArray m(236, '\0');
    m[0] = 2;
    // The length is given because the data holds zero bytes: taken as a C string it would end
    // after 7 of its 17 bytes, in the middle of the server address.
    return m + QByteArray("\x63\x82\x53\x63\x36\x04\xc0\x00\x02\x09\x33\x04\x00\x00\x02\x58\xff", 17);
}

// Names no fixed-address, so such a lease is found only by lookups that pass no current address.
// Two leases made here differ in nothing but interface and server, which leaves the file time to
// decide between them.
static QByteArray dhclientLease(const char* ifname, const char* server)
{
    return QByteArray("lease {\n  interface \"") + ifname + "\";\n  option dhcp-server-identifier " + server +
           ";\n  option dhcp-lease-time 600;\n  expire epoch 1797750600;\n}\n";
}

// Qt Test calls this before each test function and again before each data row, so no row sees
// files another one left.
void DhcpLeaseSourcesTest::init()
{
    // Destroys the previous QTemporaryDir first, which deletes its tree.
    root_.emplace();
    QVERIFY(root_->isValid());
    write("run/systemd/netif/links/2", fixture("networkd-link"));
    write("run/systemd/netif/leases/2", fixture("networkd-lease"));
    write("var/lib/dhcp/dhclient.leases", fixture("dhclient-renewed.leases"));
    write("var/lib/dhcpcd/enp1s0.lease", dhcpcdMessage());
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// runs on.
void DhcpLeaseSourcesTest::write(const QString& relative, const QByteArray& bytes, qint64 mtime)
{
    const QString path = root_->filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // Buffered bytes must reach the file before its time is set. Written later, on close, they
    // would move the modification time to the present and spoil the order of the files.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(mtime, Qt::UTC), QFileDevice::FileModificationTime));
}

LeaseSources DhcpLeaseSourcesTest::sources() const
{
    // No bus answers here, so only the files count.
    return LeaseSources{root_->path(), QStringLiteral("unix:path=/nonexistent/bus")};
}

// Each row takes away what the source before it needs: index 3 has no networkd file, and enp1s0 at
// index 4 is not in the dhclient file either, which leaves dhcpcd. The dhclient times come from
// the lease text, 1797750855 - 1797750255 = 600 s, not from the file's time.
void DhcpLeaseSourcesTest::sourcesInOrder_data()
{
    QTest::addColumn<int>("ifindex");
    QTest::addColumn<QString>("ifname");
    QTest::addColumn<ExpectedLease>("expected");
    const qint64 m = 1797740000;
    // eth0 is in dhclient's file too; networkd, asked first, wins.
    QTest::newRow("networkd before dhclient") << 2 << "eth0" << knownLease("192.0.2.1", "", "", m, m + 86400);
    QTest::newRow("dhclient") << 3 << "eth0"
                              << knownLease("192.0.2.2", "192.0.2.7", "192.0.2.8", 1797750255, 1797750855);
    QTest::newRow("dhcpcd") << 4 << "enp1s0" << knownLease("192.0.2.9", "", "", m, m + 600);
    QTest::newRow("nobody knows it") << 5 << "enp2s0" << unknownLease();
    // The dhclient file names eth0, yet index 0 must give no lease: a matching name is not enough.
    QTest::newRow("no index") << 0 << "eth0" << unknownLease();
}

void DhcpLeaseSourcesTest::sourcesInOrder()
{
    QFETCH(int, ifindex);
    QFETCH(QString, ifname);
    QFETCH(ExpectedLease, expected);
    compareLease(findDhcpLeaseIn(sources(), ifindex, ifname), expected);
}

void DhcpLeaseSourcesTest::newestDhclientFileWins()
{
    // Index 3 has no networkd file, so dhclient's files decide. The second is 100 s newer and wins
    // although it lies in another folder; rewriting the first with a time 100 s later still turns
    // the result round.
    write("var/lib/dhcp/dhclient.eth1.leases", dhclientLease("eth1", "192.0.2.31"), 1797740000);
    write("var/lib/NetworkManager/dhclient-4a2c-eth1.lease", dhclientLease("eth1", "192.0.2.32"), 1797740100);
    QCOMPARE(findDhcpLeaseIn(sources(), 3, "eth1")->server, QStringLiteral("192.0.2.32"));
    write("var/lib/dhcp/dhclient.eth1.leases", dhclientLease("eth1", "192.0.2.31"), 1797740200);
    QCOMPARE(findDhcpLeaseIn(sources(), 3, "eth1")->server, QStringLiteral("192.0.2.31"));
}

void DhcpLeaseSourcesTest::unusableNetworkdLeaseFallsThrough_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("FIFO, never opened for a blocking read") << "fifo";
    QTest::newRow("directory") << "directory";
    QTest::newRow("over 64 KiB") << "large";
    QTest::newRow("garbage") << "garbage";
}

void DhcpLeaseSourcesTest::unusableNetworkdLeaseFallsThrough()
{
    QFETCH(QString, kind);
    const QString lease = root_->filePath("run/systemd/netif/leases/2");
    // For "missing" this is all that happens. The other kinds need the path free, as mkfifo and
    // mkpath fail where a file already exists.
    QVERIFY(QFile::remove(lease));
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lease).constData(), 0600), 0);
    else if (kind == u"directory")
        QVERIFY(QDir().mkpath(lease));
    else if (kind == u"large")
        write("run/systemd/netif/leases/2", fixture("networkd-lease") + QByteArray(64 * 1024, '#'));
    else if (kind == u"garbage")
        write("run/systemd/netif/leases/2", QByteArray(300, '\xff'));
    // The dhclient file names eth0 too, so falling through finds its lease.
    QCOMPARE(findDhcpLeaseIn(sources(), 2, "eth0")->server, QStringLiteral("192.0.2.2"));
}

void DhcpLeaseSourcesTest::unsafeNameReadsNothing_data()
{
    QTest::addColumn<QString>("ifname");
    QTest::newRow("parent directory") << "../evil";
    QTest::newRow("up to the root") << "../../../evil";
}

void DhcpLeaseSourcesTest::unsafeNameReadsNothing()
{
    QFETCH(QString, ifname);
    // A valid lease where the name would lead a path built from it.
    write("var/lib/evil.lease", dhcpcdMessage());
    write("evil.lease", dhcpcdMessage());
    QVERIFY(!findDhcpLeaseIn(sources(), 9, ifname).has_value());
}

// Which lease counts for an interface whose first address is 192.0.2.50 at
// "now" 1797745000: the fixture tree's dhclient file gave eth0 192.0.2.50
// until 1797750855 (renewed); a file from 2019 beside it says the same address.
void DhcpLeaseSourcesTest::leaseInForceOnly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("current");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("server");  // empty: no lease counts
    const qint64 now = 1797745000;
    const QByteArray renewed = fixture("dhclient-renewed.leases");
    const QByteArray old2019 = "lease {\n  interface \"eth0\";\n  fixed-address 192.0.2.50;\n"
                               "  option dhcp-server-identifier 192.0.2.99;\n  option dhcp-lease-time 86400;\n"
                               "  expire 4 2019/05/02 10:00:00;\n}\n";
    QTest::newRow("valid lease") << renewed << "192.0.2.50" << now << "192.0.2.2";
    QTest::newRow("foreign: another address now") << renewed << "192.0.2.77" << now << "";
    // The end is exclusive: at the very second of expiry, 1797750855, the lease no longer counts.
    QTest::newRow("expired by now") << renewed << "192.0.2.50" << qint64(1797750855) << "";
    QTest::newRow("2019 file beside the address") << old2019 << "192.0.2.50" << now << "";
    QTest::newRow("no address now") << renewed << "" << now << "";
    QTest::newRow("address 0.0.0.0") << renewed << "0.0.0.0" << now << "";
    QTest::newRow("infinite lease never expires")
        << QByteArray("lease {\n  interface \"eth0\";\n  fixed-address 192.0.2.50;\n"
                      "  option dhcp-server-identifier 192.0.2.3;\n  expire never;\n}\n")
        << "192.0.2.50" << qint64(2000000000) << "192.0.2.3";
    // Without an address the lease can't be matched to the current one, so it is left out although
    // it has no expiry that has passed.
    QTest::newRow("a lease that names no address")
        << QByteArray("lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.3;\n}\n")
        << "192.0.2.50" << now << "";
}

void DhcpLeaseSourcesTest::leaseInForceOnly()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, current);
    QFETCH(qint64, now);
    QFETCH(QString, server);
    // Only the dhclient file names eth0 at index 7.
    write("var/lib/dhcp/dhclient.leases", file);
    const auto lease = findDhcpLeaseIn(sources(), 7, "eth0", CurrentAddress{current, now});
    // Returns on a mismatch, so the server is compared only when a lease was both expected and
    // found.
    QCOMPARE(lease.has_value(), !server.isEmpty());
    if (lease)
        QCOMPARE(lease->server, server);
}

void DhcpLeaseSourcesTest::staleSourceGivesWayToCurrent()
{
    // networkd, asked first, holds a lease for 192.0.2.60; eth0 has 192.0.2.50
    // now, which the dhclient file's lease gave.
    const CurrentAddress current{QStringLiteral("192.0.2.50"), 1797745000};
    // Without a current address nothing is checked for being in force, and the first source simply
    // wins.
    QCOMPARE(findDhcpLeaseIn(sources(), 2, "eth0")->server, QStringLiteral("192.0.2.1"));
    QCOMPARE(findDhcpLeaseIn(sources(), 2, "eth0", current)->server, QStringLiteral("192.0.2.2"));
    // The newest dhclient file names no address; an older one holds the lease in force.
    write("var/lib/NetworkManager/dhclient-4a2c-eth0.lease", dhclientLease("eth0", "192.0.2.40"), 1797749000);
    QCOMPARE(findDhcpLeaseIn(sources(), 2, "eth0", current)->server, QStringLiteral("192.0.2.2"));
}

QTEST_GUILESS_MAIN(DhcpLeaseSourcesTest)
#include "tst_dhcp_lease_sources.moc"
