// SPDX-License-Identifier: GPL-3.0-or-later
// One load of the adapter list asks NetworkManager over one connection within
// one budget, however many adapters it has: 40 links with an IPv4 address in a
// private namespace, against a stand-in on a private system bus that answers
// every call 80 ms late (slow, yet well within the budget of one call).
#include "skip_or_fail.h"
#include "netns.h"
#include "netstat/linux/linux_ip_helper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace netns = testsupport::netns;
using namespace netstat;
using netns::words;

namespace {

constexpr int kLinks = 40;

QString linkName(int i) { return QStringLiteral("nmslow%1").arg(i); }

}  // namespace

class DhcpLoadBudgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneConnectionOneBudgetPerLoad();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

void DhcpLoadBudgetTest::initTestCase()
{
    if (!netns::available())
        VELKARO_SKIP(qPrintable(QStringLiteral("no private network namespace: ") + netns::unavailableReason()));
    const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbusDaemon.isEmpty())
        VELKARO_SKIP("dbus-daemon is not installed (package dbus-daemon)");
    QVERIFY(dir_.isValid());
    for (int i = 0; i < kLinks; ++i) {
        const QString name = linkName(i);
        RUN_OK(netns::ip(words(QStringLiteral("link add %1 type veth peer name %1p").arg(name))));
        RUN_OK(netns::ip(words(QStringLiteral("addr add 192.0.2.%1/32 dev %2").arg(10 + i).arg(name))));
        RUN_OK(netns::ip(words(QStringLiteral("link set %1 up").arg(name))));
    }

    QFile config(dir_.filePath("bus.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<busconfig>\n<type>session</type>\n<listen>unix:path=" + QFile::encodeName(dir_.filePath("bus")) +
                 "</listen>\n<auth>EXTERNAL</auth>\n<policy context=\"default\">\n<allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "<allow eavesdrop=\"true\"/>\n<allow own=\"*\"/>\n</policy>\n</busconfig>\n");
    config.close();
    daemon_.start(dbusDaemon, {"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address"});
    QVERIFY2(daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(10000),
             daemon_.readAllStandardError().constData());
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    QVERIFY(!address_.isEmpty());
}

void DhcpLoadBudgetTest::cleanupTestCase()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

void DhcpLoadBudgetTest::oneConnectionOneBudgetPerLoad()
{
    QStringList names;
    QStringList indexes;
    for (int i = 0; i < kLinks; ++i) {
        names << linkName(i);
        indexes << QString::number(netns::linkIndex(linkName(i)));
    }
    QProcess standin;
    standin.start(QStringLiteral(NM_STANDIN),
                  {address_, "serve@80", names.join(u','), indexes.join(u','), "dhcp_server_identifier=198.51.100.1",
                   "dhcp_lease_time=600"});
    QVERIFY2(standin.waitForReadyRead(10000) && standin.readLine().startsWith("ready"),
             standin.readAllStandardError().constData());

    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
    netstat::linux_impl::LinuxIpHelper helper;
    std::uint32_t size = 0;
    QCOMPARE(helper.GetAdaptersInfo(nullptr, size), ERROR_BUFFER_OVERFLOW);
    std::vector<std::uint8_t> buffer(size);
    QElapsedTimer elapsed;
    elapsed.start();
    const std::uint32_t answer = helper.GetAdaptersInfo(buffer.data(), size);
    // Measured, not asserted: bench numbers are taken from this line.
    qInfo("one load of %d links with a stand-in at 80 ms a call: %lld ms", kLinks, elapsed.elapsed());
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QCOMPARE(answer, NO_ERROR);

    standin.kill();
    standin.waitForFinished(5000);
    QSet<QByteArray> senders;
    int calls = 0;
    for (const QByteArray& line : standin.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("call "))
            continue;
        ++calls;
        senders.insert(line.mid(5));
    }
    // One connection for the whole load, not one per adapter.
    QCOMPARE(senders.size(), 1);
    // Each call takes 80 ms at least, so a budget for the whole load leaves
    // room for a few of them; a budget per adapter would ask every link.
    QVERIFY2(calls < kLinks, qPrintable(QStringLiteral("%1 calls").arg(calls)));
}

VELKARO_NETNS_TEST_MAIN(DhcpLoadBudgetTest)
#include "tst_dhcp_load_budget.moc"
