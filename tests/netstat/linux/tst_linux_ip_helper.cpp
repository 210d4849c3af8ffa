// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux queries against real links: veth pairs, addresses and routes made
// in private namespaces, traffic sent across them.
#include "adapter_list_model.h"
#include "netns.h"
#include "netstat/adapter_list.h"
#include "netstat/byte_to_str.h"
#include "netstat/if_table.h"
#include "netstat/linux/linux_ip_helper.h"
#include "skip_or_fail.h"

#include <QDateTime>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace netstat;
using netstat::linux_impl::LinuxIpHelper;
using testsupport::AdapterListModel;
namespace netns = testsupport::netns;

namespace {

using netns::words;

// Each comparison looks both indexes up again, so the named links must exist and keep their
// numbers while the sort runs: std::sort needs an ordering that does not change under it.
QStringList inIndexOrder(QStringList names)
{
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return netns::linkIndex(a) < netns::linkIndex(b); });
    return names;
}

// The length is the row's own count of address bytes: six bytes 02 00 00 00 0a 01 become
// "02:00:00:00:0a:01", and a length of 0 gives an empty array.
QByteArray macOf(const std::uint8_t* bytes, std::uint32_t length)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)).toHex(':');
}

// Closes a descriptor at scope end.
struct Fd {
    // Owned by this object, and -1 from a failed call may be stored, since the destructor skips
    // negative values. Keep it in one Fd only, as a copy would close the same number again.
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Takes the port in host order and swaps it here. The text must be a dotted IPv4 address; fields
// not set below stay zero from the initialiser.
sockaddr_in ipv4(const char* text, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

// Waits without consuming anything, so the data is still there for the real reader. A timeout (0)
// and a poll error (-1) both give false, as does a wake-up that carries no POLLIN.
bool readableWithin(int fd, int ms)
{
    pollfd one{fd, POLLIN, 0};
    return ::poll(&one, 1, ms) == 1 && (one.revents & POLLIN);
}

// With the timeout a blocked receive returns -1 after two seconds, so a lost datagram fails the
// caller's size comparison instead of hanging the test.
void setReceiveTimeout(int fd)
{
    const timeval twoSeconds{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &twoSeconds, sizeof twoSeconds);
}

}  // namespace

class LinuxIpHelperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tableListsLinksInIndexOrder();
    void sizeAnswers();
    void adaptersMatchConfiguration_data();
    void adaptersMatchConfiguration();
    void dynamicAddressGivesLeaseTimes();
    void countersFollowTransfer();
    void deletedIndexFailsWithCountersZero();
    void rowFollowsLinkChanges_data();
    void rowFollowsLinkChanges();
    void tunnelType();
    void onlyLoopbackMeansNoAdapters();
    void linkNotifierTellsTableChanges();
    void bothConsumersHearOneNotification();

private:
    std::vector<MIB_IFROW> loadTable();
    const IP_ADAPTER_INFO* adapterNamed(const std::vector<IP_ADAPTER_INFO>& records, const QString& name);

    // Holds the far end of vkA and is kept as a member so that it outlasts initTestCase: the
    // transfer test later opens its echo socket in there.
    std::unique_ptr<netns::PeerNamespace> peer_;
    // One helper serves nearly all tests, so what it remembers carries over from call to call.
    // rowFollowsLinkChanges and linkNotifierTellsTableChanges depend on that memory.
    LinuxIpHelper helper_;
    // Seconds since the epoch, noted just before vkB gets its address;
    // dynamicAddressGivesLeaseTimes measures the lease times against it.
    qint64 dynamicAddedAt_ = 0;
};

void LinuxIpHelperTest::initTestCase()
{
    if (!netns::available())
        VELKARO_SKIP(QStringLiteral("no private network namespace: ") + netns::unavailableReason());
    peer_ = std::make_unique<netns::PeerNamespace>();
    if (!peer_->isRunning())
        VELKARO_SKIP("could not make a second network namespace for the far end of the link");

    RUN_OK(netns::ip(words("link set lo up")));
    // vkA: static address and a plain default route; its far end is in the peer.
    RUN_OK(netns::ip(words("link add vkA address 02:00:00:00:0a:01 type veth peer name vkApeer "
                           "address 02:00:00:00:0a:02")));
    RUN_OK(netns::ip(words("link set vkApeer netns") << peer_->pidText()));
    RUN_OK(peer_->ip(words("addr add 192.0.2.1/24 dev vkApeer")));
    RUN_OK(peer_->ip(words("link set vkApeer up")));
    RUN_OK(netns::ip(words("addr add 192.0.2.10/24 dev vkA")));
    RUN_OK(netns::ip(words("link set vkA up")));
    RUN_OK(netns::ip(words("route add default via 192.0.2.1 dev vkA")));
    // vkB: a lifetime-limited address and two default routes, the cheaper added
    // last; vkBpeer stays without an address.
    RUN_OK(netns::ip(words("link add vkB address 02:00:00:00:0b:01 type veth peer name vkBpeer "
                           "address 02:00:00:00:0b:02")));
    RUN_OK(netns::ip(words("link set vkB up")));
    RUN_OK(netns::ip(words("link set vkBpeer up")));
    dynamicAddedAt_ = QDateTime::currentSecsSinceEpoch();
    RUN_OK(netns::ip(words("addr add 198.51.100.10/24 dev vkB valid_lft 600 preferred_lft 300")));
    RUN_OK(netns::ip(words("route add default via 198.51.100.1 dev vkB metric 300")));
    RUN_OK(netns::ip(words("route add default via 198.51.100.2 dev vkB metric 20")));
}

// Besides returning rows, this renews the table that takeLinkChanges compares with;
// linkNotifierTellsTableChanges calls it for that effect alone and drops the result.
std::vector<MIB_IFROW> LinuxIpHelperTest::loadTable()
{
    std::vector<MIB_IFROW> rows;
    GetIfTableInfo(helper_, rows);
    return rows;
}

// Matches on Description, not AdapterName. The pointer leads into the caller's vector, so it is
// valid only while that vector lives and is not resized; nullptr means no record matched.
const IP_ADAPTER_INFO* LinuxIpHelperTest::adapterNamed(const std::vector<IP_ADAPTER_INFO>& records,
                                                       const QString& name)
{
    for (const auto& record : records)
        if (ByteToStr(record.Description) == name)
            return &record;
    return nullptr;
}

void LinuxIpHelperTest::tableListsLinksInIndexOrder()
{
    const QStringList names = inIndexOrder({"lo", "vkA", "vkB", "vkBpeer"});

    const std::vector<MIB_IFROW> rows = loadTable();
    QStringList got;
    for (const MIB_IFROW& row : rows) {
        got << ByteToStr(row.bDescr);
        QCOMPARE(row.dwIndex, netns::linkIndex(got.last()));
        QCOMPARE(QString::fromStdU16String(row.wszName), got.last());
        QCOMPARE(row.dwDescrLen, static_cast<std::uint32_t>(got.last().size()));
    }
    QCOMPARE(got, names);

    const MIB_IFROW& lo = rows[static_cast<std::size_t>(names.indexOf("lo"))];
    QCOMPARE(lo.dwType, IF_TYPE_SOFTWARE_LOOPBACK);
    const MIB_IFROW& a = rows[static_cast<std::size_t>(names.indexOf("vkA"))];
    QCOMPARE(a.dwType, IF_TYPE_ETHERNET_CSMACD);
    QCOMPARE(macOf(a.bPhysAddr, a.dwPhysAddrLen), QByteArray("02:00:00:00:0a:01"));
    QCOMPARE(a.dwMtu, 1500u);
    QCOMPARE(a.dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    QCOMPARE(a.dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
    const MIB_IFROW& bPeer = rows[static_cast<std::size_t>(names.indexOf("vkBpeer"))];
    QCOMPARE(macOf(bPeer.bPhysAddr, bPeer.dwPhysAddrLen), QByteArray("02:00:00:00:0b:02"));
    if (!netns::sysfsIsPrivate())
        VELKARO_SKIP("sysfs here shows other links, so the speed cannot be checked");
    // veth reports 10000 Mb/s, which saturates the 32-bit bits-per-second field.
    QCOMPARE(a.dwSpeed, 4294967295u);
}

void LinuxIpHelperTest::sizeAnswers()
{
    std::uint8_t one = 0xAA;
    std::uint32_t size = 0;
    QCOMPARE(helper_.GetIfTable(&one, size, true), ERROR_INSUFFICIENT_BUFFER);
    // A 4-byte row count and four rows of 860 bytes, one for each link: 3444. The answer reports
    // this size although nothing was written.
    QCOMPARE(size, 4u + 4u * 860u);
    // The marker value shows that a refused call leaves the buffer alone, even its first byte.
    QCOMPARE(one, std::uint8_t{0xAA});

    std::vector<std::uint8_t> buffer(size);
    // One byte short, 3443, must be refused like 0 was, and size must come back as the full 3444.
    size -= 1;
    QCOMPARE(helper_.GetIfTable(buffer.data(), size, true), ERROR_INSUFFICIENT_BUFFER);
    QCOMPARE(size, 4u + 4u * 860u);

    size = 0;
    QCOMPARE(helper_.GetAdaptersInfo(&one, size), ERROR_BUFFER_OVERFLOW);
    // Three records of 640 bytes, 1920 in all, since loopback is not an adapter. Note that this
    // query reports a short buffer with a different code than GetIfTable does.
    QCOMPARE(size, 3u * 640u);
    buffer.assign(size, 0);
    QCOMPARE(helper_.GetAdaptersInfo(buffer.data(), size), NO_ERROR);
    std::vector<std::uint32_t> links;
    for (std::size_t at = 0; at < buffer.size(); at += sizeof(IP_ADAPTER_INFO)) {
        IP_ADAPTER_INFO record;
        // Copied out because a byte vector holds no IP_ADAPTER_INFO objects to point at; memcpy
        // reads them without alignment or aliasing trouble.
        std::memcpy(&record, buffer.data() + at, sizeof record);
        links.push_back(record.Next);
    }
    // Next is an offset from the start of the buffer, not a pointer: the first record leads to
    // 640, the second to 1280, and 0 ends the chain.
    QCOMPARE(links, (std::vector<std::uint32_t>{640, 1280, 0}));
}

void LinuxIpHelperTest::adaptersMatchConfiguration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<std::uint32_t>("dhcp");
    QTest::newRow("static address, one default route")
        << "vkA" << QByteArray("02:00:00:00:0a:01") << "192.0.2.10" << "255.255.255.0" << "192.0.2.1" << 0u;
    // The value 1 for dhcp follows from the limited lifetime alone, as initTestCase starts no DHCP
    // client. Of the metrics 300 and 20, the second wins, so the gateway is 198.51.100.2.
    QTest::newRow("lifetime address, cheaper of two routes")
        << "vkB" << QByteArray("02:00:00:00:0b:01") << "198.51.100.10" << "255.255.255.0" << "198.51.100.2"
        << 1u;
    QTest::newRow("no address")
        << "vkBpeer" << QByteArray("02:00:00:00:0b:02") << "0.0.0.0" << "0.0.0.0" << "" << 0u;
}

void LinuxIpHelperTest::adaptersMatchConfiguration()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, mac);
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(std::uint32_t, dhcp);

    std::vector<IP_ADAPTER_INFO> records;
    AdapterListModel model;
    QString ifName;
    GetAdaptInfo(helper_, records, model, ifName);
    // Every link but loopback: the default routes' links by metric, then the rest.
    QCOMPARE(model.entries, (QStringList{"vkA", "vkB", "vkBpeer"}));

    const IP_ADAPTER_INFO* record = adapterNamed(records, name);
    QVERIFY(record);
    QCOMPARE(ByteToStr(record->AdapterName), name);
    QCOMPARE(record->Index, netns::linkIndex(name));
    QCOMPARE(record->Type, IF_TYPE_ETHERNET_CSMACD);
    QCOMPARE(macOf(record->Address, record->AddressLength), mac);
    QCOMPARE(ByteToStr(record->IpAddressList.IpAddress.String), address);
    QCOMPARE(ByteToStr(record->IpAddressList.IpMask.String), mask);
    QCOMPARE(ByteToStr(record->GatewayList.IpAddress.String), gateway);
    QCOMPARE(record->DhcpEnabled, dhcp);
    // Stays empty even for vkB, whose DhcpEnabled is 1: the lifetime marks the address as dynamic
    // but names no server.
    QCOMPARE(ByteToStr(record->DhcpServer.IpAddress.String), QString());
    // A static address must leave both times at 0. The times of vkB are checked in
    // dynamicAddressGivesLeaseTimes.
    if (dhcp == 0) {
        QCOMPARE(record->LeaseObtained, 0);
        QCOMPARE(record->LeaseExpires, 0);
    }
}

void LinuxIpHelperTest::dynamicAddressGivesLeaseTimes()
{
    std::vector<IP_ADAPTER_INFO> records;
    AdapterListModel model;
    QString ifName;
    GetAdaptInfo(helper_, records, model, ifName);
    const IP_ADAPTER_INFO* record = adapterNamed(records, "vkB");
    QVERIFY(record);
    QCOMPARE(record->DhcpEnabled, 1u);
    // The kernel's stamps tick in 1/100 s on its own clock: allow a few seconds.
    QVERIFY2(qAbs(record->LeaseObtained - dynamicAddedAt_) <= 3,
             qPrintable(QString::number(record->LeaseObtained - dynamicAddedAt_)));
    QVERIFY2(qAbs(record->LeaseExpires - (dynamicAddedAt_ + 600)) <= 3,
             qPrintable(QString::number(record->LeaseExpires - dynamicAddedAt_)));
}

void LinuxIpHelperTest::countersFollowTransfer()
{
    const std::vector<MIB_IFROW> table = loadTable();
    const auto tableRow = std::find_if(table.begin(), table.end(),
                                       [](const MIB_IFROW& r) { return ByteToStr(r.bDescr) == "vkA"; });
    QVERIFY(tableRow != table.end());
    MIB_IFROW before{};
    // The index is the one input GetIfEntry takes from the row; the zeroed rest is filled by the
    // answer.
    before.dwIndex = tableRow->dwIndex;
    QCOMPARE(helper_.GetIfEntry(before), NO_ERROR);
    QCOMPARE(ByteToStr(before.bDescr), QStringLiteral("vkA"));
    // The per-second row agrees with the table's, sysfs facts included.
    QCOMPARE(before.dwType, tableRow->dwType);
    QCOMPARE(before.dwSpeed, tableRow->dwSpeed);

    // Echo datagrams off a socket in the peer, so bytes cross vkA both ways.
    const Fd echo{peer_->socketInside(AF_INET, SOCK_DGRAM)};
    const Fd client{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    QVERIFY(echo.fd >= 0 && client.fd >= 0);
    const sockaddr_in far = ipv4("192.0.2.1", 5007);
    QCOMPARE(::bind(echo.fd, reinterpret_cast<const sockaddr*>(&far), sizeof far), 0);
    setReceiveTimeout(echo.fd);
    setReceiveTimeout(client.fd);

    constexpr int datagrams = 50;
    constexpr int payload = 1000;
    QByteArray data(payload, 'x');
    // One datagram is under way at a time: each is received and echoed back before the next is
    // sent, so a full socket buffer cannot drop any and the byte count below is certain.
    for (int i = 0; i < datagrams; ++i) {
        QCOMPARE(::sendto(client.fd, data.constData(), payload, 0, reinterpret_cast<const sockaddr*>(&far),
                          sizeof far),
                 ssize_t{payload});
        // The client never binds, so the kernel picks its port on the first send; the echo learns
        // it from here.
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        QCOMPARE(::recvfrom(echo.fd, data.data(), payload, 0, reinterpret_cast<sockaddr*>(&from), &fromLength),
                 ssize_t{payload});
        QCOMPARE(::sendto(echo.fd, data.constData(), payload, 0, reinterpret_cast<const sockaddr*>(&from),
                          fromLength),
                 ssize_t{payload});
        QCOMPARE(::recv(client.fd, data.data(), payload, 0), ssize_t{payload});
    }

    MIB_IFROW after{};
    after.dwIndex = before.dwIndex;
    QCOMPARE(helper_.GetIfEntry(after), NO_ERROR);
    // Unsigned differences, as the meter takes them: a wrap between reads is fine.
    QVERIFY(after.dwOutOctets - before.dwOutOctets >= std::uint32_t{datagrams * payload});
    // At least 50 * 1000 = 50000 bytes each way; packet headers add more, hence "at least". A
    // counter going from 4294960000 to 50000 gives 57296 in 32-bit arithmetic, so a wrap still
    // passes.
    QVERIFY(after.dwInOctets - before.dwInOctets >= std::uint32_t{datagrams * payload});
}

void LinuxIpHelperTest::deletedIndexFailsWithCountersZero()
{
    RUN_OK(netns::ip(words("link add vkD type veth peer name vkDpeer")));
    const unsigned index = netns::linkIndex("vkD");
    QVERIFY(index != 0);
    MIB_IFROW row{};
    row.dwIndex = index;
    // Asking once while the link exists lets the helper learn this index, so the failure after the
    // deletion also shows that it does not answer from what it remembers.
    QCOMPARE(helper_.GetIfEntry(row), NO_ERROR);
    RUN_OK(netns::ip(words("link del vkD")));

    // Three ways to have no link: an index that was just valid, a high one that is not in use
    // here, and 0, which the kernel gives to no link.
    for (const std::uint32_t gone : {std::uint32_t{index}, std::uint32_t{0x7ffffff0}, std::uint32_t{0}}) {
        MIB_IFROW missing{};
        missing.dwIndex = gone;
        QCOMPARE(helper_.GetIfEntry(missing), ERROR_FILE_NOT_FOUND);
        QCOMPARE(missing.dwIndex, gone);
        QCOMPARE(missing.dwInOctets, 0u);
        QCOMPARE(missing.dwOutOctets, 0u);
    }
    // The failure leaves the socket usable for the next second's query.
    MIB_IFROW lo{};
    lo.dwIndex = netns::linkIndex("lo");
    QCOMPARE(helper_.GetIfEntry(lo), NO_ERROR);
}

void LinuxIpHelperTest::rowFollowsLinkChanges_data()
{
    QTest::addColumn<QStringList>("changes");  // ip commands, in order
    QTest::addColumn<QString>("name");
    QTest::addColumn<unsigned>("mtu");
    QTest::addColumn<unsigned>("adminStatus");
    QTest::newRow("new MTU") << QStringList{"link set vkC mtu 1400"} << "vkC" << 1400u << MIB_IF_ADMIN_STATUS_UP;
    QTest::newRow("taken down") << QStringList{"link set vkC down"} << "vkC" << 1500u << MIB_IF_ADMIN_STATUS_DOWN;
    // The link goes down first because kernels may refuse to rename one that is up; that is why
    // this row expects the down state beside the new name.
    QTest::newRow("renamed") << QStringList{"link set vkC down", "link set vkC name vkE"} << "vkE" << 1500u
                             << MIB_IF_ADMIN_STATUS_DOWN;
}

// A row asked for again keeps the link's facts from the last whole answer and
// takes only the counters anew: a change to the link must still show at once.
void LinuxIpHelperTest::rowFollowsLinkChanges()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, name);
    QFETCH(unsigned, mtu);
    QFETCH(unsigned, adminStatus);
    RUN_OK(netns::ip(words("link add vkC type veth peer name vkCpeer")));
    // Deletes the link by its name after the changes, vkE in the renamed row. Otherwise the next
    // row could not add vkC again and later tests would count an extra link. It holds a pointer to
    // name, which is declared earlier and so is destroyed later.
    struct Removed {
        QString* name;
        ~Removed() { netns::ip(words("link del") << *name); }
    } removed{&name};
    RUN_OK(netns::ip(words("link set vkC up")));
    // A rename keeps the index, so the same number finds the link after the changes, whatever it
    // is called by then.
    const unsigned index = netns::linkIndex("vkC");
    QVERIFY(index != 0);
    for (int ask = 0; ask < 2; ++ask) {  // the second answer is the counters-only one
        MIB_IFROW row{};
        row.dwIndex = index;
        QCOMPARE(helper_.GetIfEntry(row), NO_ERROR);
        QCOMPARE(ByteToStr(row.bDescr), QStringLiteral("vkC"));
        QCOMPARE(row.dwMtu, 1500u);
        QCOMPARE(row.dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    }
    for (const QString& change : changes)
        RUN_OK(netns::ip(words(change)));
    MIB_IFROW changed{};
    changed.dwIndex = index;
    QCOMPARE(helper_.GetIfEntry(changed), NO_ERROR);
    QCOMPARE(ByteToStr(changed.bDescr), name);
    QCOMPARE(changed.dwMtu, mtu);
    QCOMPARE(changed.dwAdminStatus, adminStatus);
}

void LinuxIpHelperTest::tunnelType()
{
    const netns::CommandResult made = netns::ip(words("tuntap add mode tun vkT"));
    if (!made.ok)
        VELKARO_SKIP(QStringLiteral("no tun device here: ") + made.output);
    const std::vector<MIB_IFROW> rows = loadTable();
    RUN_OK(netns::ip(words("link del vkT")));
    const auto tun = std::find_if(rows.begin(), rows.end(),
                                  [](const MIB_IFROW& r) { return ByteToStr(r.bDescr) == "vkT"; });
    QVERIFY(tun != rows.end());
    QCOMPARE(tun->dwType, IF_TYPE_TUNNEL);
    QCOMPARE(tun->dwPhysAddrLen, 0u);
}

void LinuxIpHelperTest::onlyLoopbackMeansNoAdapters()
{
    netns::PeerNamespace empty;
    QVERIFY(empty.isRunning());
    std::unique_ptr<LinuxIpHelper> inside;
    // A socket stays in the namespace it was created in. Constructing the helper inside lets the
    // calls below, made from outside, still answer for the empty namespace.
    QVERIFY(empty.callInside([&] { inside = std::make_unique<LinuxIpHelper>(); }));

    std::uint8_t one = 0;
    std::uint32_t size = 0;
    // No adapters is reported as such even with a size of 0, instead of asking for a larger
    // buffer.
    QCOMPARE(inside->GetAdaptersInfo(&one, size), ERROR_NO_DATA);
    std::vector<IP_ADAPTER_INFO> records;
    AdapterListModel model;
    // A marker: when the query is refused, GetAdaptInfo must pass the code to the model and leave
    // this name as it was.
    QString ifName = QStringLiteral("before");
    GetAdaptInfo(*inside, records, model, ifName);
    QCOMPARE(model.refusals, std::vector<std::uint32_t>{ERROR_NO_DATA});
    QCOMPARE(model.entries, QStringList{});
    QCOMPARE(ifName, QStringLiteral("before"));
    // The table still has the loopback row.
    std::vector<MIB_IFROW> rows;
    GetIfTableInfo(*inside, rows);
    QCOMPARE(rows.size(), std::size_t{1});
    QCOMPARE(rows[0].dwType, IF_TYPE_SOFTWARE_LOOPBACK);
}

// The notifier against the table the last GetIfTable wrote: links made, renamed
// and removed change it; traffic and state changes of its links do not.
void LinuxIpHelperTest::linkNotifierTellsTableChanges()
{
    const int fd = helper_.linkChangeDescriptor();
    QVERIFY(fd >= 0);
    // Asking again must return the same descriptor, so a caller may fetch it repeatedly without
    // opening more.
    QCOMPARE(helper_.linkChangeDescriptor(), fd);
    loadTable();
    helper_.takeLinkChanges();  // what the earlier tests left waiting
    QVERIFY(!helper_.takeLinkChanges());

    // Counters moving send no notification: the descriptor stays quiet.
    const Fd client{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    const sockaddr_in far = ipv4("192.0.2.1", 9);
    const QByteArray data(1000, 'x');
    for (int i = 0; i < 200; ++i)
        ::sendto(client.fd, data.constData(), data.size(), 0, reinterpret_cast<const sockaddr*>(&far), sizeof far);
    // On success this waits out the whole 500 ms, as silence can only be shown by waiting.
    QVERIFY(!readableWithin(fd, 500));

    RUN_OK(netns::ip(words("link set vkBpeer down")));
    RUN_OK(netns::ip(words("link set vkBpeer up")));
    QVERIFY(readableWithin(fd, 2000));
    // The call also has to drain the descriptor, although it answers false; otherwise the next
    // readableWithin could succeed on these old messages.
    QVERIFY(!helper_.takeLinkChanges());  // known links changing state

    RUN_OK(netns::ip(words("link add vkN type veth peer name vkNpeer")));
    QVERIFY(readableWithin(fd, 2000));
    QVERIFY(helper_.takeLinkChanges());
    // The first call took the waiting messages, so a second one with nothing new answers false.
    QVERIFY(!helper_.takeLinkChanges());
    // Makes vkN part of the known table, so that the rename below is judged against it. The link
    // was never brought up and can be renamed directly.
    loadTable();
    RUN_OK(netns::ip(words("link set vkN name vkR")));
    QVERIFY(readableWithin(fd, 2000));
    QVERIFY(helper_.takeLinkChanges());
    loadTable();
    RUN_OK(netns::ip(words("link del vkR")));  // its peer goes with it
    QVERIFY(readableWithin(fd, 2000));
    QVERIFY(helper_.takeLinkChanges());
    loadTable();
    // With the table read again after the deletion, nothing is left over to report.
    QVERIFY(!helper_.takeLinkChanges());
}

// The table's watch and the per-second query share one subscription: whichever
// reads a notification off the socket, the other still hears of it.
void LinuxIpHelperTest::bothConsumersHearOneNotification()
{
    const int fd = helper_.linkChangeDescriptor();
    QVERIFY(fd >= 0);
    struct Removed {
        ~Removed()
        {
            netns::ip(words("link del vkS"));
            netns::ip(words("link del vkU"));
        }
    } removed;
    RUN_OK(netns::ip(words("link add vkS type veth peer name vkSpeer")));
    const unsigned index = netns::linkIndex("vkS");
    QVERIFY(index != 0);
    loadTable();
    helper_.takeLinkChanges();
    MIB_IFROW row{};
    row.dwIndex = index;
    QCOMPARE(helper_.GetIfEntry(row), NO_ERROR);

    // The per-second query reads a new link's notification first.
    RUN_OK(netns::ip(words("link add vkU type veth peer name vkUpeer")));
    QVERIFY(readableWithin(fd, 2000));
    QCOMPARE(helper_.GetIfEntry(row), NO_ERROR);
    QVERIFY(readableWithin(fd, 0));  // still, though the socket may be empty now
    QVERIFY(helper_.takeLinkChanges());

    // The watch reads a change of the queried link first.
    RUN_OK(netns::ip(words("link set vkS mtu 1400")));
    QVERIFY(readableWithin(fd, 2000));
    QVERIFY(!helper_.takeLinkChanges());  // a known link's setting leaves the table as it is
    QCOMPARE(helper_.GetIfEntry(row), NO_ERROR);
    QCOMPARE(row.dwMtu, 1400u);
}

VELKARO_NETNS_TEST_MAIN(LinuxIpHelperTest)
#include "tst_linux_ip_helper.moc"
