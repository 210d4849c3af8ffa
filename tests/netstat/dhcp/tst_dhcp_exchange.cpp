// SPDX-License-Identifier: GPL-3.0-or-later
// A real DHCP exchange in private namespaces: dnsmasq serves 198.51.100.0/24
// on one end of a veth pair, a real client (ISC dhclient, dhcpcd) takes a
// lease on the other end, in a network namespace of its own. The lease it
// writes must read back as granted, through the file root and through the
// adapter records of the Linux queries, and stop counting once the interface
// has another address. Lease files beside an address that is not theirs, or
// long expired, must show no DHCP facts at all.
#include "skip_or_fail.h"
#include "adapter_list_model.h"
#include "netns.h"
#include "netstat/adapter_list.h"
#include "meter/details.h"
#include "netstat/byte_to_str.h"
#include "netstat/linux/dhcp/dhcp_lease_sources.h"
#include "netstat/linux/linux_ip_helper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

using namespace netstat;
using namespace netstat::linux_impl;
using testsupport::AdapterListModel;
namespace netns = testsupport::netns;

namespace {

// Given to dnsmasq as the lease time and compared by verifyGrant with expires minus obtained, so
// the server's setting and the check stay equal when this number changes.
constexpr std::int64_t kGrantedSeconds = 600;
const QString kServerEnd = QStringLiteral("dsrv0");
const QString kClientEnd = QStringLiteral("dcli0");

// PATH is tried first, then the sbin folders, which an ordinary user's PATH often leaves out. An
// empty result means the tool is not there, and the tests turn that into a skip.
QString sbinTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// A helper program that dies with the test, started in netnsFd's network
// namespace when one is given.
std::unique_ptr<QProcess> startTied(const QString& program, const QStringList& args, int netnsFd = -1)
{
    auto process = std::make_unique<QProcess>();
    // With stderr merged into stdout, the readAll() calls in the failure messages also carry what
    // the tool wrote to stderr.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, so it keeps to bare system calls. The descriptor is
    // captured by value and, though opened close-on-exec, is still open at this point.
    process->setChildProcessModifier([netnsFd] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Joins the network namespace alone: the child keeps the test's mount namespace and
        // therefore sees the folders laid by BindMount. If the join fails the child exits, because
        // a client started in the wrong namespace would not find its interface.
        if (netnsFd >= 0 && ::setns(netnsFd, CLONE_NEWNET) != 0)
            ::_exit(127);
    });
    process->start(program, args);
    return process;
}

// Accepts null and a process that has already ended, since cleanup() also runs for rows that
// skipped early. kill() sends SIGKILL, so a client gets no chance to give its lease back or tidy
// up its file.
void stop(QProcess* process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Laid over a system folder in our private mount namespace for one test row.
struct BindMount {
    QString target;
    // Stays false when the target folder does not exist or the kernel refuses the mount; the
    // destructor then leaves the target alone, and the tests skip what depends on it.
    bool mounted = false;
    BindMount(const QString& source, const QString& over) : target(over)
    {
        // A bind mount needs an existing target. The folder is tested for, not created, so nothing
        // is added to the system's own tree.
        mounted = QFileInfo(over).isDir() &&
                  ::mount(QFile::encodeName(source).constData(), QFile::encodeName(over).constData(), nullptr,
                          MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        // MNT_DETACH takes the mount out of the tree at once even if a process still has a file
        // open below it, where a plain unmount would fail as busy.
        if (mounted)
            ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
    }
};

// Returns false when the file cannot be opened or fewer bytes are accepted than given. With
// executable set, the owner alone gets read, write and execute permission.
bool writeTestFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the bytes and ends the write access; Linux refuses to execute a file that is
    // still open for writing.
    file.close();
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The client's own files in the test root, then its command line: one lease,
// IPv4 only, our configuration, nothing of the system's touched but the lease.
QStringList clientArguments(const QTemporaryDir& root, bool isc, const QString& leaseFolder)
{
    if (!isc) {
        const QString config = root.filePath("dhcpcd.conf");
        // The WINS servers have to be asked for: a DHCP server may leave out an option the client
        // did not request, and the test compares both addresses.
        if (!writeTestFile(config, "option netbios_name_servers\n"))
            return {};
        // -B keeps dhcpcd in the foreground, so the QProcess stays tied to it. /bin/true stands in
        // for the hook script, which would otherwise edit system files such as resolv.conf; dhcpcd
        // sets the address itself.
        return {"-B", "-1", "-4", "--noarp", "--noipv4ll", "-f", config, "-c", "/bin/true", kClientEnd};
    }
    const QString script = root.filePath("client-script");
    const QString config = root.filePath("dhclient.conf");
    // dhclient leaves the interface to its script, so this one must bring the link up before the
    // exchange and add the address after it. Without the address the adapter record would never
    // match the lease.
    const bool written =
        writeTestFile(script,
                      "#!/bin/sh\ncase \"$reason\" in\n"
                      "PREINIT) ip link set \"$interface\" up ;;\n"
                      "BOUND|RENEW|REBIND|REBOOT) ip addr add \"$new_ip_address/$new_subnet_mask\" dev \"$interface\" ;;\n"
                      "esac\nexit 0\n",
                      true) &&
        writeTestFile(config, "request subnet-mask, broadcast-address, routers, netbios-name-servers;\n");
    // An empty list reports the failure; leaseAsGranted() checks for it before starting the
    // client.
    if (!written)
        return {};
    // -d keeps dhclient in the foreground under the QProcess, and -lf sends its leases straight
    // into the test root, whether or not the system folder could be covered by a mount.
    return {"-d", "-1", "-cf", config, "-sf", script, "-lf", leaseFolder + "/dhclient.leases",
            "-pf", root.filePath("dhclient.pid"), kClientEnd};
}

}  // namespace

// The members hold the set-up of one data row: the test function and its helpers fill them, and
// cleanup() takes them down again before the next row.
class DhcpExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void leaseAsGranted_data();
    void leaseAsGranted();
    void leaseFileAgainstAddress_data();
    void leaseFileAgainstAddress();

private:
    void makeLinks();
    void startServer();
    bool mountLeaseFolder(bool isc);
    void loadClientRecord(std::vector<IP_ADAPTER_INFO>& records, const QString& address,
                          const IP_ADAPTER_INFO*& record);
    void verifyNoDhcpFacts(const QString& address);
    void verifyGrant(std::int64_t obtained, std::int64_t expires, std::int64_t before, std::int64_t after);
    void verifyAdapterRecord(const QString& address, std::int64_t before, std::int64_t after);

    // Its process keeps the client's network namespace in being; makeLinks() moves the client end
    // there by this process's pid.
    std::unique_ptr<netns::PeerNamespace> peer_;
    // Holds the configuration, pid and lease files of one row, and serves as the file root for
    // findDhcpLeaseIn().
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QProcess> server_, client_;
    // A non-null pointer does not mean the folder is covered; ask its mounted flag.
    std::unique_ptr<BindMount> leaseDir_;
    // Owned descriptor of the peer's network namespace, handed to startTied(); -1 when there is
    // none.
    int peerNetns_ = -1;
};

void DhcpExchangeTest::initTestCase()
{
    if (!netns::available())
        VELKARO_SKIP(qPrintable(QStringLiteral("no private network namespace: ") + netns::unavailableReason()));
    if (sbinTool(QStringLiteral("dnsmasq")).isEmpty())
        VELKARO_SKIP("dnsmasq is not installed (package dnsmasq-base)");
    // Our mounts must never reach the machine's own mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        VELKARO_SKIP("cannot make the test's mounts private");
    // The system's own NetworkManager and networkd files must not answer for our links.
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        VELKARO_SKIP("cannot lay a private /run over the system's in the test's mount namespace");
}

// Runs after each row, including one that failed or skipped halfway, so each step copes with
// members that were never set. Processes end first, then the mount goes, and root_ goes last
// because the mount's source folder lies in it.
void DhcpExchangeTest::cleanup()
{
    stop(client_.get());
    stop(server_.get());
    client_.reset();
    server_.reset();
    leaseDir_.reset();
    if (peerNetns_ >= 0)
        ::close(peerNetns_);
    peerNetns_ = -1;
    peer_.reset();
    // Deleting one end of a veth pair removes both. The result is ignored: the pair may never have
    // been made, or may have gone with the peer's namespace. The kernel clears a namespace up in
    // its own time, so without this the next row could find the name still taken.
    netns::ip({QStringLiteral("link"), QStringLiteral("del"), kServerEnd});
    root_.reset();
}

// QVERIFY returns from this function alone, so callers must ask QTest::currentTestFailed() before
// they go on.
void DhcpExchangeTest::makeLinks()
{
    peer_ = std::make_unique<netns::PeerNamespace>();
    QVERIFY2(peer_->isRunning(), "could not make the client's network namespace");
    peerNetns_ = ::open(QByteArray("/proc/" + QByteArray::number(peer_->pid()) + "/ns/net").constData(),
                        O_RDONLY | O_CLOEXEC);
    QVERIFY(peerNetns_ >= 0);
    RUN_OK(netns::ip({"link", "set", "lo", "up"}));
    // The pair is made here and one end is then moved. A move takes an interface down and drops
    // its addresses, so the client end is brought up only afterwards, from inside its new
    // namespace.
    RUN_OK(netns::ip({"link", "add", kServerEnd, "type", "veth", "peer", "name", kClientEnd}));
    RUN_OK(netns::ip({"link", "set", kClientEnd, "netns", peer_->pidText()}));
    // Only the server end gets an address here. The client end's address comes from the DHCP
    // client or from the test itself.
    RUN_OK(netns::ip({"addr", "add", "198.51.100.1/24", "dev", kServerEnd}));
    RUN_OK(netns::ip({"link", "set", kServerEnd, "up"}));
    RUN_OK(peer_->ip({"link", "set", "lo", "up"}));
    RUN_OK(peer_->ip({"link", "set", kClientEnd, "up"}));
}

// Needs a valid root_, where dnsmasq keeps its pid and lease files.
void DhcpExchangeTest::startServer()
{
    makeLinks();
    if (QTest::currentTestFailed())
        return;
    // The file also serves as the ready signal: the wait below ends once it exists.
    const QString pidFile = root_->filePath("dnsmasq.pid");
    // "--group=" keeps dnsmasq from switching group, which a user namespace refuses.
    server_ = startTied(sbinTool(QStringLiteral("dnsmasq")),
                        {"--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--port=0",
                         "--interface=" + kServerEnd, "--bind-interfaces", "--dhcp-authoritative",
                         "--dhcp-range=198.51.100.50,198.51.100.60,255.255.255.0," +
                             QString::number(kGrantedSeconds),
                         "--dhcp-option=option:router,198.51.100.1", "--dhcp-option=44,198.51.100.5,198.51.100.6",
                         "--dhcp-leasefile=" + root_->filePath("dnsmasq.leases"), "--pid-file=" + pidFile,
                         "--user=root", "--group=", "--log-facility=-"});
    // Until the event loop hears of the exec the state is Starting, though
    // dnsmasq may have written its pid file already.
    QVERIFY2(server_->waitForStarted(10000), qPrintable(server_->errorString()));
    // Also ends when dnsmasq has exited, so a refused option is reported at once and not after ten
    // seconds. The check that follows tells the two outcomes apart.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(pidFile) || server_->state() == QProcess::NotRunning,
                              "dnsmasq did not come up", 10000);
    QVERIFY2(server_->state() == QProcess::Running, server_->readAll().constData());
}

void DhcpExchangeTest::leaseAsGranted_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("ISC dhclient") << "dhclient";
    QTest::newRow("dhcpcd") << "dhcpcd";
}

void DhcpExchangeTest::leaseAsGranted()
{
    QFETCH(QString, client);
    const QString program = sbinTool(client);
    if (program.isEmpty())
        VELKARO_SKIP(qPrintable(client + QStringLiteral(" is not installed (packages isc-dhcp-client, dhcpcd-base)")));
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    startServer();
    if (QTest::currentTestFailed())
        return;

    const bool isc = client == u"dhclient";
    // The client writes where the system's files are, so the queries read it
    // there; the folder itself is the test root's.
    const QString leaseFolder = root_->filePath(isc ? "var/lib/dhcp" : "var/lib/dhcpcd");
    QVERIFY(QDir().mkpath(leaseFolder));
    leaseDir_ = std::make_unique<BindMount>(leaseFolder, isc ? "/var/lib/dhcp" : "/var/lib/dhcpcd");
    if (!leaseDir_->mounted && !isc)
        VELKARO_SKIP("/var/lib/dhcpcd cannot be replaced in the test's mount namespace, and dhcpcd writes nowhere else");

    const QStringList args = clientArguments(*root_, isc, leaseFolder);
    QVERIFY2(!args.isEmpty(), "could not write the client's files");

    const LeaseSources files{root_->path(), QStringLiteral("unix:path=/nonexistent")};
    const netns::CommandResult link = peer_->ip({"-o", "link", "show", "dev", kClientEnd});
    QVERIFY2(link.ok, qPrintable(link.output));
    const int ifindex = link.output.section(u':', 0, 0).trimmed().toInt();
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    client_ = startTied(program, args, peerNetns_);
    std::optional<DhcpLease> lease;
    QTRY_VERIFY2_WITH_TIMEOUT((lease = findDhcpLeaseIn(files, ifindex, kClientEnd)).has_value(),
                              client_->readAll().constData(), 40000);
    const std::int64_t after = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(lease->server, QStringLiteral("198.51.100.1"));
    QCOMPARE(lease->primaryWins, QStringLiteral("198.51.100.5"));
    QCOMPARE(lease->secondaryWins, QStringLiteral("198.51.100.6"));
    verifyGrant(lease->obtained, lease->expires, before, after);
    if (QTest::currentTestFailed())
        return;

    if (!leaseDir_->mounted)
        VELKARO_SKIP("/var/lib/dhcp cannot be replaced in the test's mount namespace, so the queries would read the system's");
    verifyAdapterRecord(lease->address, before, after);
    if (QTest::currentTestFailed())
        return;

    // The client's file stays; the interface now has a fixed address instead.
    stop(client_.get());
    RUN_OK(peer_->ip({"addr", "flush", "dev", kClientEnd}));
    RUN_OK(peer_->ip({"addr", "add", "198.51.100.99/24", "dev", kClientEnd}));
    QVERIFY(findDhcpLeaseIn(files, ifindex, kClientEnd).has_value());
    verifyNoDhcpFacts(QStringLiteral("198.51.100.99"));
}

// The client end's record as the Linux queries give it once the end has
// address; nullptr when it does not come.
void DhcpExchangeTest::loadClientRecord(std::vector<IP_ADAPTER_INFO>& records, const QString& address,
                                        const IP_ADAPTER_INFO*& record)
{
    AdapterListModel model;
    QString ifName;
    record = nullptr;
    // GetAdaptInfo runs in the client's namespace and fills records and model in the same order,
    // so the name's index in entries picks the record. contains() is tested first because
    // indexOf() gives -1 for a missing name. record points into the caller's vector, which must
    // stay alive and unchanged while it is used.
    QTRY_VERIFY_WITH_TIMEOUT(peer_->callInside([&] {
        LinuxIpHelper helper;
        GetAdaptInfo(helper, records, model, ifName);
    }) && model.entries.contains(kClientEnd) &&
        ByteToStr((record = &records[static_cast<std::size_t>(model.entries.indexOf(kClientEnd))])
                      ->IpAddressList.IpAddress.String) == address, 10000);
}

// Checks both layers: the raw record must have its DHCP flag and times at zero, and the text boxes
// built from it must be blank.
void DhcpExchangeTest::verifyNoDhcpFacts(const QString& address)
{
    std::vector<IP_ADAPTER_INFO> records;
    const IP_ADAPTER_INFO* record = nullptr;
    loadClientRecord(records, address, record);
    QVERIFY(record);
    QCOMPARE(record->DhcpEnabled, 0u);
    QCOMPARE(record->LeaseObtained, 0);
    QCOMPARE(record->LeaseExpires, 0);
    const auto boxes = meter::adapterDetails({*record}, 0, QLocale::c());
    QVERIFY(boxes);
    // Box 8 is the expiry. A zero time must give an empty box here, not a date in 1970.
    for (int box : {4, 5, 6, 7, 8})
        QCOMPARE((*boxes)[box], QString());
}

// False covers a folder that could not be made as well as a mount that was refused; the caller
// skips on either.
bool DhcpExchangeTest::mountLeaseFolder(bool isc)
{
    const QString leaseFolder = root_->filePath(isc ? "var/lib/dhcp" : "var/lib/dhcpcd");
    if (!QDir().mkpath(leaseFolder))
        return false;
    leaseDir_ = std::make_unique<BindMount>(leaseFolder, isc ? "/var/lib/dhcp" : "/var/lib/dhcpcd");
    return leaseDir_->mounted;
}

// A dhclient file written by nobody's exchange, beside the fixed address
// 198.51.100.50 of the client end.
void DhcpExchangeTest::leaseFileAgainstAddress_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("counts");
    // One hour ahead of the run, so the rows stay current whenever the test is started. With the
    // lease time of 86400 s the lease began 23 hours ago.
    const QByteArray future = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600);
    // The block is left open; each row adds its address, its expiry and the closing brace.
    const QByteArray head = "lease {\n  interface \"" + kClientEnd.toLatin1() + "\";\n"
                            "  option dhcp-server-identifier 198.51.100.1;\n  option dhcp-lease-time 86400;\n";
    // The address matches, so the past expiry is the one thing that can rule this lease out.
    QTest::newRow("2019 lease of this address")
        << head + "  fixed-address 198.51.100.50;\n  expire 4 2019/05/02 10:00:00;\n}\n" << false;
    // The reverse case: the lease still runs, but .51 is not the interface's .50.
    QTest::newRow("current lease of another address")
        << head + "  fixed-address 198.51.100.51;\n  expire epoch " + future + ";\n}\n" << false;
    QTest::newRow("current lease of this address")
        << head + "  fixed-address 198.51.100.50;\n  expire epoch " + future + ";\n}\n" << true;
    // 4294967295 is the largest 32-bit value, which DHCP defines as an infinite lease time.
    // replace() works in place, hence the copy of head.
    QTest::newRow("infinite lease of this address")
        << QByteArray(head).replace("86400", "4294967295") + "  fixed-address 198.51.100.50;\n  expire never;\n}\n"
        << true;
}

void DhcpExchangeTest::leaseFileAgainstAddress()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, counts);
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    makeLinks();
    if (QTest::currentTestFailed())
        return;
    if (!mountLeaseFolder(true))
        VELKARO_SKIP("/var/lib/dhcp cannot be replaced in the test's mount namespace");
    const QString leaseFile = root_->filePath("var/lib/dhcp/dhclient.leases");
    QVERIFY(writeTestFile(leaseFile, block));
    const std::int64_t written = QFileInfo(leaseFile).lastModified().toSecsSinceEpoch();
    RUN_OK(peer_->ip({"addr", "add", "198.51.100.50/24", "dev", kClientEnd}));
    if (!counts) {
        verifyNoDhcpFacts(QStringLiteral("198.51.100.50"));
        return;
    }
    std::vector<IP_ADAPTER_INFO> records;
    const IP_ADAPTER_INFO* record = nullptr;
    loadClientRecord(records, QStringLiteral("198.51.100.50"), record);
    QVERIFY(record);
    QCOMPARE(record->DhcpEnabled, 1u);
    QCOMPARE(ByteToStr(record->DhcpServer.IpAddress.String), QStringLiteral("198.51.100.1"));
    const auto boxes = meter::adapterDetails({*record}, 0, QLocale::c());
    QVERIFY(boxes);
    QVERIFY(!(*boxes)[7].isEmpty());
    if (block.contains("expire never")) {
        // Obtained when the file was written; no end, so no expiry box.
        QCOMPARE(record->LeaseObtained, written);
        QCOMPARE(record->LeaseExpires, kLeaseNeverExpires);
        QCOMPARE((*boxes)[8], QString());
    } else {
        QVERIFY(!(*boxes)[8].isEmpty());
    }
}

// Used for the lease from the file and again for the adapter record. The two seconds of slack
// absorb rounding to whole seconds and delay between server and client: a length of 598 to 602 s
// passes, 603 fails.
void DhcpExchangeTest::verifyGrant(std::int64_t obtained, std::int64_t expires, std::int64_t before,
                                   std::int64_t after)
{
    QVERIFY2(obtained >= before - 2 && obtained <= after + 2,
             qPrintable(QStringLiteral("obtained %1, exchange between %2 and %3").arg(obtained).arg(before).arg(after)));
    QVERIFY2(qAbs(expires - obtained - kGrantedSeconds) <= 2,
             qPrintable(QStringLiteral("lease of %1 s").arg(expires - obtained)));
}

void DhcpExchangeTest::verifyAdapterRecord(const QString& address, std::int64_t before, std::int64_t after)
{
    // The client may still be adding its address: a lease counts only beside
    // the address it gave, so wait for the record to carry that address.
    std::vector<IP_ADAPTER_INFO> records;
    const IP_ADAPTER_INFO* found = nullptr;
    loadClientRecord(records, address, found);
    // After a failed wait the record need not carry the leased address, so its fields are not
    // compared.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(found);
    // Refers into records and is valid only while that vector lives.
    const IP_ADAPTER_INFO& record = *found;
    QCOMPARE(record.DhcpEnabled, 1u);
    QCOMPARE(ByteToStr(record.DhcpServer.IpAddress.String), QStringLiteral("198.51.100.1"));
    QCOMPARE(ByteToStr(record.PrimaryWinsServer.IpAddress.String), QStringLiteral("198.51.100.5"));
    QCOMPARE(ByteToStr(record.SecondaryWinsServer.IpAddress.String), QStringLiteral("198.51.100.6"));
    verifyGrant(record.LeaseObtained, record.LeaseExpires, before, after);
}

VELKARO_NETNS_TEST_MAIN(DhcpExchangeTest)
#include "tst_dhcp_exchange.moc"
