// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that turn link facts into records: type, speed, wireless, lease.
#include "netstat/linux/adapter_order.h"
#include "netstat/linux/adapter_records.h"
#include "netstat/linux/link_records.h"
#include "netstat/linux/sysfs_link.h"

#include <QTest>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <sys/socket.h>

#include <limits>

using namespace netstat;
using namespace netstat::linux_impl;

// Checks the rules that turn plain link, address and lease values into adapter records and put
// adapters in order. Most tests are tables: a _data() function fills rows, and its partner builds
// the input structs from one row, calls one function and compares the result. Apart from two sysfs
// reads with refused names, the inputs are made up here, clocks included, so results don't depend
// on the machine. The metatype declaration lets lists of default routes travel as a table column.
Q_DECLARE_METATYPE(netstat::linux_impl::DefaultExit)

class LinkRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void interfaceTypes_data();
    void interfaceTypes();
    void speedText_data();
    void speedText();
    void wirelessUevent();
    void addressLease_data();
    void addressLease();
    void dhcpClientLeaseWins();
    void adapterOrder_data();
    void adapterOrder();
};

// The rows fix which fact wins. On Ethernet hardware a "vxlan" kind makes a tunnel, while "veth"
// stays Ethernet, so a kind alone doesn't mean tunnel. The wireless flag turns the same hardware
// into 802.11, and hardware without a type of its own ends as IF_TYPE_OTHER.
void LinkRecordsTest::interfaceTypes_data()
{
    QTest::addColumn<int>("hardware");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("wireless");
    QTest::addColumn<std::uint32_t>("type");
    QTest::newRow("loopback") << ARPHRD_LOOPBACK << "" << false << IF_TYPE_SOFTWARE_LOOPBACK;
    QTest::newRow("ppp") << ARPHRD_PPP << "" << false << IF_TYPE_PPP;
    QTest::newRow("ipip") << ARPHRD_TUNNEL << "ipip" << false << IF_TYPE_TUNNEL;
    QTest::newRow("tun without framing") << ARPHRD_NONE << "tun" << false << IF_TYPE_TUNNEL;
    QTest::newRow("vxlan, ethernet-framed") << ARPHRD_ETHER << "vxlan" << false << IF_TYPE_TUNNEL;
    QTest::newRow("wlan") << ARPHRD_ETHER << "" << true << IF_TYPE_IEEE80211;
    QTest::newRow("veth") << ARPHRD_ETHER << "veth" << false << IF_TYPE_ETHERNET_CSMACD;
    QTest::newRow("plain ethernet") << ARPHRD_ETHER << "" << false << IF_TYPE_ETHERNET_CSMACD;
    QTest::newRow("infiniband") << ARPHRD_INFINIBAND << "" << false << IF_TYPE_OTHER;
}

void LinkRecordsTest::interfaceTypes()
{
    QFETCH(int, hardware);
    QFETCH(QString, kind);
    QFETCH(bool, wireless);
    QFETCH(std::uint32_t, type);
    // The hardware column is an int because the ARPHRD_ constants are; the function takes the
    // 16-bit type.
    QCOMPARE(interfaceType(static_cast<std::uint16_t>(hardware), kind.toStdString(), wireless), type);
}

// The text is in Mb/s and the result in bit/s, held in 32 bits. 4294 gives 4,294,000,000, just
// below the limit of 4,294,967,295; 4295 would give 4,295,000,000 and is held at the limit. Too
// large means the limit, even when the number itself can't be parsed into 64 bits, while negative
// or malformed text means 0.
void LinkRecordsTest::speedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::uint32_t>("speed");
    QTest::newRow("100 Mb/s") << QByteArray("100\n") << 100'000'000u;
    QTest::newRow("largest that fits") << QByteArray("4294\n") << 4'294'000'000u;
    QTest::newRow("just over") << QByteArray("4295\n") << 4294967295u;
    QTest::newRow("10 Gb/s saturates") << QByteArray("10000\n") << 4294967295u;
    QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999999\n") << 4294967295u;
    QTest::newRow("no link") << QByteArray("-1\n") << 0u;
    QTest::newRow("empty") << QByteArray("") << 0u;
    QTest::newRow("garbage") << QByteArray("fast\n") << 0u;
    // Leading digits are not enough: the whole text must be a number, or the speed is unknown.
    QTest::newRow("number then garbage") << QByteArray("100x\n") << 0u;
}

void LinkRecordsTest::speedText()
{
    QFETCH(QByteArray, text);
    QFETCH(std::uint32_t, speed);
    QCOMPARE(speedFromText(text.toStdString()), speed);
}

void LinkRecordsTest::wirelessUevent()
{
    QVERIFY(wirelessFromUevent("DEVTYPE=wlan\nINTERFACE=wlp2s0\nIFINDEX=3\n"));
    // The entry may stand anywhere, and the last line needs no line break.
    QVERIFY(wirelessFromUevent("INTERFACE=wlp2s0\nDEVTYPE=wlan"));
    QVERIFY(!wirelessFromUevent("INTERFACE=eth0\nIFINDEX=2\n"));
    // The value must match as a whole; a test for the prefix would accept this one.
    QVERIFY(!wirelessFromUevent("DEVTYPE=wlan0\n"));
    // A name that could leave /sys/class/net reads nothing at all.
    QCOMPARE(readSysfsFacts("..").speed, 0u);
    QCOMPARE(readSysfsFacts("../../proc").wireless, false);
}

// The age of an address is boot minus stamp, in hundredths of a second: 10,500 - 10,000 = 500, or
// 5 s, so the lease began at now - 5. The valid lifetime counts from now, not from the stamp, so
// it ends at now + 600. Without a dynamic lease both times are 0.
void LinkRecordsTest::addressLease_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<bool>("cache");
    QTest::addColumn<std::uint32_t>("valid");
    QTest::addColumn<std::uint32_t>("stamp");      // 1/100 s since boot
    QTest::addColumn<qint64>("now");               // seconds since 1970
    QTest::addColumn<quint64>("boot");             // 1/100 s since boot
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<int>("obtained");
    QTest::addColumn<int>("expires");
    const qint64 now = 1'700'000'000;
    QTest::newRow("updated 5 s ago, 600 s left")
        << 0u << true << 600u << 10'000u << now << quint64{10'500} << true << int(now - 5) << int(now + 600);
    // The flag outranks the finite 600 s lifetime beside it.
    QTest::newRow("permanent") << std::uint32_t{IFA_F_PERMANENT} << true << 600u << 10'000u << now
                               << quint64{10'500} << false << 0 << 0;
    // All bits set stands for an unlimited lifetime, which is no lease, even without the permanent
    // flag.
    QTest::newRow("forever") << 0u << true << 0xffffffffu << 10'000u << now << quint64{10'500} << false << 0 << 0;
    QTest::newRow("no cache info") << 0u << false << 0u << 0u << now << quint64{10'500} << false << 0 << 0;
    // The 32-bit stamp wrapped after 497 days of uptime; the age still holds.
    QTest::newRow("stamp wrapped")
        << 0u << true << 600u << 0xffffff00u << now << (quint64{1} << 32) + 0x100 << true << int(now - 5) << int(now + 600);
    // Here the difference is -50. Taken as unsigned it would be an age of some 497 days; it has to
    // count as 0.
    QTest::newRow("stamp a little ahead")
        << 0u << true << 600u << 10'050u << now << quint64{10'000} << true << int(now) << int(now + 600);
    // Stamp and boot are equal, so the lease starts now, at the largest 32-bit time. Adding 600 s
    // would overflow, so the end stays at that maximum.
    QTest::newRow("after 2038 clamps")
        << 0u << true << 600u << 100u << qint64{std::numeric_limits<std::int32_t>::max()} << quint64{100} << true
        << std::numeric_limits<std::int32_t>::max() << std::numeric_limits<std::int32_t>::max();
}

void LinkRecordsTest::addressLease()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(bool, cache);
    QFETCH(std::uint32_t, valid);
    QFETCH(std::uint32_t, stamp);
    QFETCH(qint64, now);
    QFETCH(quint64, boot);
    QFETCH(bool, dynamic);
    QFETCH(int, obtained);
    QFETCH(int, expires);
    // Fields not set here keep their defaults; the lease depends on these four and the clock.
    AddressFacts address;
    address.flags = flags;
    address.haveCacheInfo = cache;
    address.validLifetime = valid;
    address.updatedStamp = stamp;
    const AddressLease lease = leaseFromAddress(address, LeaseClock{now, boot});
    QCOMPARE(lease.dynamic, dynamic);
    QCOMPARE(lease.obtained, obtained);
    QCOMPARE(lease.expires, expires);
}

// Gives one record an address that is permanent by its flags and a lease from a DHCP client, which
// contradict each other on whether DHCP is in use.
void LinkRecordsTest::dhcpClientLeaseWins()
{
    LinkFacts link;
    link.index = 4;
    link.name = "eth0";
    link.addressLength = 6;
    AddressFacts permanent;
    permanent.index = 4;
    permanent.flags = IFA_F_PERMANENT;
    // 22 leading one bits leave 252 in the third byte of the mask, 255.255.252.0.
    permanent.prefixLength = 22;
    inet_pton(AF_INET, "198.51.100.77", &permanent.address);
    DhcpLease lease;
    lease.server = "198.51.100.1";
    lease.primaryWins = "";
    lease.secondaryWins = "198.51.100.9";
    lease.obtained = 1'700'000'000;
    // Far beyond 32 bits, so the record must hold the largest 32-bit time and not the low bits,
    // which are all zero here.
    lease.expires = std::int64_t{1} << 40;

    const IP_ADAPTER_INFO record =
        makeAdapterRecord({link, IF_TYPE_ETHERNET_CSMACD, &permanent, nullptr, lease}, LeaseClock{});
    QCOMPARE(QByteArray(record.Description), QByteArray("eth0"));
    QCOMPARE(QByteArray(record.IpAddressList.IpAddress.String), QByteArray("198.51.100.77"));
    QCOMPARE(QByteArray(record.IpAddressList.IpMask.String), QByteArray("255.255.252.0"));
    QCOMPARE(QByteArray(record.GatewayList.IpAddress.String), QByteArray(""));
    // The client's lease wins over the address's own (permanent) lifetime.
    QCOMPARE(record.DhcpEnabled, 1u);
    QCOMPARE(QByteArray(record.DhcpServer.IpAddress.String), QByteArray("198.51.100.1"));
    QCOMPARE(QByteArray(record.PrimaryWinsServer.IpAddress.String), QByteArray(""));
    QCOMPARE(QByteArray(record.SecondaryWinsServer.IpAddress.String), QByteArray("198.51.100.9"));
    // One WINS server is enough, even if only the secondary is set.
    QCOMPARE(record.HaveWins, 1);
    QCOMPARE(record.LeaseObtained, 1'700'000'000);
    QCOMPARE(record.LeaseExpires, std::numeric_limits<std::int32_t>::max());

    // A lease text that is no dotted address stays out of the 16-byte fields.
    lease.server = "198.51.100.1; rm -rf /";
    lease.secondaryWins = "";
    const IP_ADAPTER_INFO odd = makeAdapterRecord({link, IF_TYPE_ETHERNET_CSMACD, nullptr, nullptr, lease}, {});
    QCOMPARE(QByteArray(odd.DhcpServer.IpAddress.String), QByteArray(""));
    QCOMPARE(odd.HaveWins, 0);
    QCOMPARE(QByteArray(odd.IpAddressList.IpAddress.String), QByteArray("0.0.0.0"));
}

// Links of a laptop-like machine, by index: eth0 (2, no carrier), wlan0 (3),
// docker0 (4), tun0 (5), ppp0 (6, down). Addresses on wlan0, docker0, tun0
// and eth0; the rows add default routes.
void LinkRecordsTest::adapterOrder_data()
{
    QTest::addColumn<QList<DefaultExit>>("exits");
    QTest::addColumn<QStringList>("order");
    using E = QList<DefaultExit>;
    QTest::newRow("no default route: connected links, then the rest")
        << E{} << QStringList{"wlan0", "docker0", "tun0", "eth0", "ppp0"};
    QTest::newRow("IPv4 default route on wlan0")
        << E{{AF_INET, 3, 600}} << QStringList{"wlan0", "docker0", "tun0", "eth0", "ppp0"};
    // Family goes before metric: docker0 leads with 900 although wlan0's IPv6 route costs only
    // 100.
    QTest::newRow("IPv4 default on docker0 beats wlan0's IPv6 one")
        << E{{AF_INET6, 3, 100}, {AF_INET, 4, 900}} << QStringList{"docker0", "wlan0", "tun0", "eth0", "ppp0"};
    QTest::newRow("two IPv4 defaults: lowest metric first")
        << E{{AF_INET, 3, 600}, {AF_INET, 5, 50}} << QStringList{"tun0", "wlan0", "docker0", "eth0", "ppp0"};
    // Listed with the higher index first, so keeping the order of the routes would fail.
    QTest::newRow("equal metrics: lower index first")
        << E{{AF_INET, 5, 100}, {AF_INET, 3, 100}} << QStringList{"wlan0", "tun0", "docker0", "eth0", "ppp0"};
    // wlan0 counts with min(600, 20) = 20 and so beats docker0's 300. Taking its first route would
    // put docker0 ahead.
    QTest::newRow("a link's cheapest route counts")
        << E{{AF_INET, 3, 600}, {AF_INET, 4, 300}, {AF_INET, 3, 20}}
        << QStringList{"wlan0", "docker0", "tun0", "eth0", "ppp0"};
    QTest::newRow("IPv6 defaults by metric")
        << E{{AF_INET6, 5, 1024}, {AF_INET6, 4, 100}} << QStringList{"docker0", "tun0", "wlan0", "eth0", "ppp0"};
}

void LinkRecordsTest::adapterOrder()
{
    QFETCH(QList<DefaultExit>, exits);
    QFETCH(QStringList, order);
    const auto link = [](std::uint32_t index, const char* name, std::uint32_t flags) {
        LinkFacts facts;
        facts.index = index;
        facts.name = name;
        facts.flags = flags;
        return facts;
    };
    // eth0 gets only IFF_UP below: switched on but without a carrier, it must sort behind the
    // connected links.
    constexpr std::uint32_t carrier = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
    // Deliberately in no useful order, so that a row can't pass by leaving the links as they came.
    std::vector<LinkFacts> links{link(6, "ppp0", 0), link(4, "docker0", carrier), link(2, "eth0", IFF_UP),
                                 link(5, "tun0", carrier), link(3, "wlan0", carrier)};
    std::vector<AddressFacts> addresses;
    // ppp0, index 6, is left without an address.
    for (const std::uint32_t index : {3u, 4u, 5u, 2u}) {
        AddressFacts address;
        address.index = index;
        addresses.push_back(address);
    }
    // Sorts links in place; the names are read back from the same vector afterwards.
    orderAdapters(links, addresses, std::vector<DefaultExit>(exits.begin(), exits.end()));
    QStringList got;
    for (const LinkFacts& facts : links)
        got << QString::fromStdString(facts.name);
    QCOMPARE(got, order);
}

QTEST_GUILESS_MAIN(LinkRecordsTest)
#include "tst_link_records.moc"
