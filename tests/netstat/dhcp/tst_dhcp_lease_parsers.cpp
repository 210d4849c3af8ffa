// SPDX-License-Identifier: GPL-3.0-or-later
// The lease parsers on hand-written files of each client, whole and broken.
#include "lease_compare.h"
#include "netstat/linux/dhcp/dhclient_lease.h"
#include "netstat/linux/dhcp/dhcpcd_lease.h"
#include "netstat/linux/dhcp/lease_fields.h"
#include "netstat/linux/dhcp/networkd_lease.h"
#include "netstat/linux/dhcp/networkmanager_lease.h"

#include <QFile>
#include <QTest>

using namespace netstat::linux_impl;

// Each parser has a table of input bytes and expected leases. File times are passed in as fixed
// numbers, so results do not depend on the clock or on the machine's own leases.
class DhcpLeaseParsersTest : public QObject {
    Q_OBJECT

private slots:
    void dhclient_data();
    void dhclient();
    void leaseAddressAndEnd_data();
    void leaseAddressAndEnd();
    void networkd_data();
    void networkd();
    void networkdLinkState();
    void dhcpcd_data();
    void dhcpcd();
    void interfaceNames_data();
    void interfaceNames();
    void addresses_data();
    void addresses();
};

// DHCP_FIXTURES is a string literal joined to the slash when compiled. A missing fixture aborts
// the whole run through qFatal, so it cannot pass for an empty lease file.
static QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(DHCP_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", name);
    return file.readAll();
}

// A block for eth0 with the given server and expiry statements.
static QByteArray dhclientBlock(const QByteArray& server, const QByteArray& expire)
{
    // Both arguments go in unchecked, so rows can pass malformed ones. The lease time is fixed at
    // 600, which puts the expected start 600 s before the expiry.
    return "lease {\n  interface \"eth0\";\n  option dhcp-server-identifier " + server +
           ";\n  option dhcp-lease-time 600;\n  " + expire + ";\n}\n";
}

void DhcpLeaseParsersTest::dhclient_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("ifname");
    QTest::addColumn<ExpectedLease>("expected");

    const QByteArray renewed = fixture("dhclient-renewed.leases");
    // The start is worked out, as expiry minus lease time. The block's "2026/12/20 07:14:15" is
    // read as UTC and gives 1797750855, so the lease began at 1797750255.
    QTest::newRow("renewed: last eth0 block wins") << renewed << "eth0"
        << knownLease("192.0.2.2", "192.0.2.7", "192.0.2.8", 1797750855 - 600, 1797750855);
    QTest::newRow("epoch expiry, one WINS server") << renewed << "wlan0"
        << knownLease("198.51.100.1", "198.51.100.9", "", 1797753600 - 3600, 1797753600);
    // "eth" is the beginning of "eth0", yet names must be equal in full.
    QTest::newRow("name prefix is not a match") << renewed << "eth" << unknownLease();
    // The text stops just before the last expire statement, so the final block never closes. The
    // whole file is then refused, with no return to an earlier, complete eth0 block.
    QTest::newRow("truncated in the last block")
        << renewed.left(renewed.indexOf("expire 0 2026/12/20 07:14:15")) << "eth0" << unknownLease();
    // The missing quote lets the string run on over the closing brace to the end of the text.
    QTest::newRow("open string") << QByteArray("lease {\n  interface \"eth0;\n}\n") << "eth0" << unknownLease();
    // A complete block follows, but one unmatched brace is enough to refuse the text.
    QTest::newRow("stray closing brace") << "}\n" + dhclientBlock("192.0.2.1", "expire epoch 1797750000")
                                         << "eth0" << unknownLease();
    // "192.0.2" has three parts. The last block for the interface decides, even though the one
    // before it was usable.
    QTest::newRow("last block has no valid server")
        << dhclientBlock("192.0.2.1", "expire epoch 1797750000") + dhclientBlock("192.0.2", "expire epoch 1797750600")
        << "eth0" << unknownLease();
    // February 30 must not roll over into March. The server is still reported; both times become
    // 0.
    QTest::newRow("impossible date leaves the times unknown")
        << dhclientBlock("192.0.2.1", "expire 1 2026/02/30 07:00:00") << "eth0"
        << knownLease("192.0.2.1", "", "", 0, 0);
    // 1709251199 is the last second of 29 February 2024, so the expected start is 1709250599.
    QTest::newRow("leap day") << dhclientBlock("192.0.2.1", "expire 4 2024/02/29 23:59:59") << "eth0"
                              << knownLease("192.0.2.1", "", "", 1709251199 - 600, 1709251199);
    // This table passes no file time, so there is nothing to count a start from and both times
    // stay 0. leaseAddressAndEnd_data() has the same case with a file time.
    QTest::newRow("expire never") << dhclientBlock("192.0.2.1", "expire never") << "eth0"
                                  << knownLease("192.0.2.1", "", "", 0, 0);
    // The 20 digits exceed a 64-bit integer, so the number must be dropped, not wrapped or
    // clamped.
    QTest::newRow("epoch past any real date") << dhclientBlock("192.0.2.1", "expire epoch 99999999999999999999")
                                              << "eth0" << knownLease("192.0.2.1", "", "", 0, 0);
    // The length is given because the first byte is NUL, which would otherwise end the data at
    // once.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff{\x01\"", 5) << "eth0" << unknownLease();
    QTest::newRow("empty file") << QByteArray() << "eth0" << unknownLease();
    // Nested blocks are skipped whatever their depth; no depth costs stack.
    const QByteArray deep = QByteArray(2000, '{') + "x;" + QByteArray(2000, '}');
    // The server statement comes after the nested block, so it is found only if skipping stops at
    // the right brace. With no expiry given, both times are 0.
    QTest::newRow("deeply nested block inside a lease")
        << "lease {\n  interface \"eth0\";\n  option x " + deep + "\n  option dhcp-server-identifier 192.0.2.1;\n}\n"
        << "eth0" << knownLease("192.0.2.1", "", "", 0, 0);
    // The server was already read when the braces begin, but a lease that never closes counts for
    // nothing.
    QTest::newRow("48000 open braces inside 64 KiB")
        << "lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.1;\n" + QByteArray(48000, '{')
        << "eth0" << unknownLease();
    // Of the two final braces the first closes the lease and the second is one too many.
    QTest::newRow("deep nesting closed once too often")
        << "lease { interface \"eth0\"; option dhcp-server-identifier 192.0.2.1; x " + deep + "}}\n"
        << "eth0" << unknownLease();
    // "z" has no semicolon before its closing brace. Nested blocks are skipped, yet their
    // statements must still be complete.
    QTest::newRow("words left open in a nested block")
        << QByteArray("lease { interface \"eth0\"; option dhcp-server-identifier 192.0.2.1; x { y { z } } }\n")
        << "eth0" << unknownLease();
}

void DhcpLeaseParsersTest::dhclient()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, ifname);
    QFETCH(ExpectedLease, expected);
    compareLease(parseDhclientLeases(text, ifname), expected);
}

void DhcpLeaseParsersTest::networkd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ExpectedLease>("expected");
    const qint64 modified = 1797740000;  // what every row passes as the file's mtime

    const QByteArray keyValue = fixture("networkd-lease");
    const QByteArray json = fixture("networkd-lease.json");
    // This form carries no start time, so the lease counts from the file's mtime: 1797740000 +
    // 86400 = 1797826400.
    QTest::newRow("key=value") << keyValue << knownLease("192.0.2.1", "", "", modified, modified + 86400);
    // Here the start comes from the stamp inside the JSON, converted from microseconds to seconds,
    // and not from the mtime.
    QTest::newRow("JSON, microsecond stamp")
        << json << knownLease("192.0.2.3", "", "", 1797750000, 1797750000 + 7200);
    // The address may also be an array of four numbers. Without a stamp the start falls back to
    // the mtime.
    QTest::newRow("JSON, address bytes, no stamp")
        << QByteArray(R"({"Server_Address": [198, 51, 100, 1], "Lifetime": 600})")
        << knownLease("198.51.100.1", "", "", modified, modified + 600);
    QTest::newRow("JSON cut short") << json.left(json.size() / 2) << unknownLease();
    // 256 must be refused; cut down to one byte it would pass as 0.
    QTest::newRow("JSON address byte out of range")
        << QByteArray(R"({"Server_Address": [198, 51, 100, 256]})") << unknownLease();
    QTest::newRow("JSON without a lease") << QByteArray(R"({"Interface": "eth0"})") << unknownLease();
    QTest::newRow("server not an address")
        << QByteArray(keyValue).replace("SERVER_ADDRESS=192.0.2.1", "SERVER_ADDRESS=192.0.2.300") << unknownLease();
    // An address and a lifetime do not make a lease; without a server nothing is reported.
    QTest::newRow("no server") << QByteArray("ADDRESS=192.0.2.60\nLIFETIME=600\n") << unknownLease();
    // A bad lifetime costs the expiry alone: the server and the start from the mtime remain.
    QTest::newRow("lifetime garbage leaves expiry unknown")
        << QByteArray("SERVER_ADDRESS=192.0.2.1\nLIFETIME=-5\n") << knownLease("192.0.2.1", "", "", modified, 0);
    QTest::newRow("binary garbage") << QByteArray("\x7f\x45\x4c\x46\x00\x01", 6) << unknownLease();
}

void DhcpLeaseParsersTest::networkd()
{
    QFETCH(QByteArray, text);
    QFETCH(ExpectedLease, expected);
    compareLease(parseNetworkdLease(text, 1797740000), expected);
}

void DhcpLeaseParsersTest::networkdLinkState()
{
    QCOMPARE(parseNetworkdLinkState(fixture("networkd-link")), QStringLiteral("/run/systemd/netif/leases/2"));
    // A link without a DHCP_LEASE entry gives an empty path.
    QCOMPARE(parseNetworkdLinkState("ADMIN_STATE=configured\nOPER_STATE=routable\n"), QString());
    // A relative path is refused, and the result is empty just as for a missing entry.
    QCOMPARE(parseNetworkdLinkState("DHCP_LEASE=leases/2\n"), QString());
}

// A DHCP reply as dhcpcd stores it: the fixed BOOTP part with sname and file,
// the magic cookie, then options.
static QByteArray dhcpMessage(const QByteArray& options, const QByteArray& sname = {}, const QByteArray& file = {})
{
    // The fixed part is 236 bytes: sname takes 64 from offset 44 and file takes 128 from offset
    // 108. The cookie fills 236 to 239, so options start at 240.
    QByteArray m(236, '\0');
    m[0] = 2;  // BOOTREPLY
    m[1] = 1;
    m[2] = 6;
    m.replace(16, 4, QByteArray("\xc0\x00\x02\x46", 4));  // yiaddr 192.0.2.70
    // Replaces as many bytes as it is given, so the message keeps its length and the rest of the
    // field stays zero. Callers must stay within 64 bytes for sname and 128 for file.
    m.replace(44, sname.size(), sname);
    m.replace(108, file.size(), file);
    return m + QByteArray("\x63\x82\x53\x63", 4) + options;
}

// Code, length, value. The length is a single byte, so a value may have at most 255. Pad and end
// options have no length byte and are written without this helper.
static QByteArray option(int code, const QByteArray& value)
{
    return QByteArray(1, char(code)) + QByteArray(1, char(value.size())) + value;
}

static const QByteArray kEnd(1, char(255));
// Message type 5 is DHCPACK, the reply that grants the lease.
static const QByteArray kAck = option(53, QByteArray(1, 5));
static const QByteArray kServer = option(54, QByteArray("\xc0\x00\x02\x01", 4));
// Options are big-endian: 0x00000258 is 600 seconds.
static const QByteArray kLease600 = option(51, QByteArray("\x00\x00\x02\x58", 4));
// One option with two addresses of four bytes each, the primary WINS server first.
static const QByteArray kTwoWins = option(44, QByteArray("\xc0\x00\x02\x05\xc0\x00\x02\x06", 8));

void DhcpLeaseParsersTest::dhcpcd_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<ExpectedLease>("expected");
    const qint64 m = 1797740000;
    const ExpectedLease full = knownLease("192.0.2.1", "192.0.2.5", "192.0.2.6", m, m + 600);
    // The complete message from which the truncated and altered rows below are cut.
    const QByteArray whole = dhcpMessage(kAck + kServer + kLease600 + kTwoWins + kEnd);

    QTest::newRow("options 54, 51, 44") << whole << full;
    // A pad is a lone zero byte without a length. Read as an ordinary option, it would take the
    // next code for its length.
    QTest::newRow("pad between options")
        << dhcpMessage(kAck + QByteArray(3, '\0') + kServer + QByteArray(1, '\0') + kLease600 + kTwoWins + kEnd)
        << full;
    // Repeated instances of an option are joined before reading: 4 + 4 bytes make the same two
    // addresses.
    QTest::newRow("WINS split in two instances")
        << dhcpMessage(kAck + kServer + kLease600 + option(44, QByteArray("\xc0\x00\x02\x05", 4)) +
                       option(44, QByteArray("\xc0\x00\x02\x06", 4)) + kEnd)
        << full;
    // Overload value 3 says that both file and sname hold options. The WINS servers are in sname,
    // the server and lease time in file, so all three areas must be read.
    QTest::newRow("overload into file and sname")
        << dhcpMessage(kAck + option(52, QByteArray(1, 3)) + kEnd, kTwoWins + kEnd, kServer + kLease600 + kEnd)
        << full;
    // Four 0xff bytes mean infinity. Added to the start as a number they would give a false date,
    // so expires stays 0.
    QTest::newRow("infinite lease") << dhcpMessage(kServer + option(51, QByteArray(4, '\xff')) + kEnd)
                                    << knownLease("192.0.2.1", "", "", m, 0);
    // There is no option 51 either, so the start is known and the expiry is not.
    QTest::newRow("one WINS server") << dhcpMessage(kServer + option(44, QByteArray("\xc0\x00\x02\x05", 4)) + kEnd)
                                     << knownLease("192.0.2.1", "192.0.2.5", "", m, 0);

    QTest::newRow("empty") << QByteArray() << unknownLease();
    // 239 bytes is one short of the fixed part plus the cookie, so reading the cookie would
    // already run past the end.
    QTest::newRow("shorter than the header") << whole.left(239) << unknownLease();
    QTest::newRow("wrong magic cookie") << QByteArray(whole).replace(236, 1, "\x64") << unknownLease();
    // Drops the end option and the last three bytes of option 44, which still announces eight
    // bytes where five are left.
    QTest::newRow("cut inside an option") << whole.left(whole.size() - 4) << unknownLease();
    // 0x2c is option 44 with an announced length of 255, but only two bytes follow.
    QTest::newRow("length past the end") << dhcpMessage(kServer + QByteArray("\x2c\xff\xc0\x00", 4)) << unknownLease();
    // Both options are whole, but without the end marker the message counts as cut off.
    QTest::newRow("no end option") << dhcpMessage(kServer + kLease600) << unknownLease();
    QTest::newRow("server identifier of 3 bytes") << dhcpMessage(option(54, QByteArray("\xc0\x00\x02", 3)) + kEnd)
                                                  << unknownLease();
    // Only 1, 2 and 3 are defined overload values. Any other refuses the message, although the
    // server was already read.
    QTest::newRow("overload value 4") << dhcpMessage(kServer + option(52, QByteArray(1, 4)) + kEnd) << unknownLease();
    // Read as options, the file field is code 44 with length 44 over and over. Two of these use 92
    // of the 128 bytes, and the third runs past the field.
    QTest::newRow("overloaded file without end")
        << dhcpMessage(kAck + option(52, QByteArray(1, 1)) + kEnd, {}, QByteArray(128, '\x2c')) << unknownLease();
    QTest::newRow("no server identifier") << dhcpMessage(kAck + kLease600 + kEnd) << unknownLease();
}

void DhcpLeaseParsersTest::dhcpcd()
{
    QFETCH(QByteArray, message);
    QFETCH(ExpectedLease, expected);
    compareLease(parseDhcpcdLease(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                  static_cast<std::size_t>(message.size()), 1797740000),
                 expected);
}

// What the in-force check reads: which address each source says the lease
// gave, and whether it has an end; an infinite lease counts from when it was
// written where the source has no start of its own.
void DhcpLeaseParsersTest::leaseAddressAndEnd_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("neverExpires");
    QTest::addColumn<qint64>("obtained");
    QTest::addColumn<qint64>("expires");
    const qint64 m = 1797740000;
    // The address is that of the last eth0 block, the same block that supplies the times.
    QTest::newRow("dhclient fixed-address") << "dhclient" << fixture("dhclient-renewed.leases") << "192.0.2.50"
                                            << false << qint64(1797750855 - 600) << qint64(1797750855);
    // A lease without an address is still returned, with the address empty; comparing it with the
    // interface is left to the caller.
    QTest::newRow("dhclient, no fixed-address") << "dhclient" << dhclientBlock("192.0.2.1", "expire epoch 1797750000")
                                                << "" << false << qint64(1797750000 - 600) << qint64(1797750000);
    // With a file time passed in, an infinite lease starts at that time. It has no end, so expires
    // is 0 and neverExpires tells this apart from an unknown expiry.
    QTest::newRow("dhclient expire never")
        << "dhclient"
        << QByteArray("lease {\n  interface \"eth0\";\n  fixed-address 192.0.2.50;\n  option dhcp-server-identifier "
                      "192.0.2.1;\n  option dhcp-lease-time 4294967295;\n  renew never;\n  rebind never;\n"
                      "  expire never;\n}\n")
        << "192.0.2.50" << true << m << qint64(0);
    QTest::newRow("networkd ADDRESS") << "networkd" << fixture("networkd-lease") << "192.0.2.60" << false << m
                                      << m + 86400;
    QTest::newRow("networkd JSON Address") << "networkd" << fixture("networkd-lease.json") << "192.0.2.61" << false
                                           << qint64(1797750000) << qint64(1797750000 + 7200);
    QTest::newRow("networkd infinite lifetime")
        << "networkd" << QByteArray("ADDRESS=192.0.2.60\nSERVER_ADDRESS=192.0.2.1\nLIFETIME=4294967295\n")
        << "192.0.2.60" << true << m << qint64(0);
    QTest::newRow("dhcpcd yiaddr") << "dhcpcd" << dhcpMessage(kServer + kLease600 + kEnd) << "192.0.2.70" << false
                                   << m << m + 600;
    QTest::newRow("dhcpcd infinite lease") << "dhcpcd" << dhcpMessage(kServer + option(51, QByteArray(4, '\xff')) + kEnd)
                                           << "192.0.2.70" << true << m << qint64(0);
    // NetworkManager gives the expiry, so the start is 1797750600 - 600 = 1797750000.
    QTest::newRow("NetworkManager ip_address")
        << "nm" << QByteArray("ip_address=192.0.2.70\ndhcp_server_identifier=192.0.2.1\nexpiry=1797750600\n"
                              "dhcp_lease_time=600")
        << "192.0.2.70" << false << qint64(1797750000) << qint64(1797750600);
    // There is no expiry to count back from and no file time is passed to this parser, so the
    // start stays 0.
    QTest::newRow("NetworkManager infinite lease")
        << "nm" << QByteArray("ip_address=192.0.2.70\ndhcp_server_identifier=192.0.2.1\ndhcp_lease_time=4294967295")
        << "192.0.2.70" << true << qint64(0) << qint64(0);
}

void DhcpLeaseParsersTest::leaseAddressAndEnd()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, text);
    QFETCH(QString, address);
    QFETCH(bool, neverExpires);
    QFETCH(qint64, obtained);
    QFETCH(qint64, expires);
    const qint64 modified = 1797740000;
    std::optional<DhcpLease> lease;
    if (source == u"dhclient") {
        lease = parseDhclientLeases(text, QStringLiteral("eth0"), modified);
    } else if (source == u"dhcpcd") {
        lease = parseDhcpcdLease(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                 static_cast<std::size_t>(text.size()), modified);
    } else if (source == u"networkd") {
        lease = parseNetworkdLease(text, modified);
    } else {
        // The "nm" rows are written as key=value lines and turned into the map of strings that
        // leaseFromNmOptions() takes. Each line is split at its first equals sign.
        QVariantMap options;
        for (const QByteArray& line : text.split('\n')) {
            const qsizetype eq = line.indexOf('=');
            options.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
        }
        lease = leaseFromNmOptions(options);
    }
    // All rows here must give a lease, and the comparisons below dereference it.
    QVERIFY(lease);
    QCOMPARE(lease->address, address);
    QCOMPARE(lease->neverExpires, neverExpires);
    QCOMPARE(lease->obtained, obtained);
    QCOMPARE(lease->expires, expires);
}

void DhcpLeaseParsersTest::interfaceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("eth0") << "eth0" << true;
    QTest::newRow("vlan with dot") << "enp1s0.10" << true;
    // Linux allows 16 bytes for an interface name including the closing NUL, so 15 is the longest
    // that fits.
    QTest::newRow("fifteen bytes") << "abcdefghijklmno" << true;
    QTest::newRow("sixteen bytes") << "abcdefghijklmnop" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../../etc/x" << false;
    // Two dots are refused anywhere in the name, though a single one is fine, as in "enp1s0.10".
    QTest::newRow("dots inside") << "a..b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("space") << "a b" << false;
    QTest::newRow("colon") << "eth0:1" << false;
    // The explicit length keeps the NUL inside the name. Without it the string would end after
    // "a", which is a valid name.
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << false;
}

void DhcpLeaseParsersTest::interfaceNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeIfName(name), safe);
}

void DhcpLeaseParsersTest::addresses_data()
{
    QTest::addColumn<QByteArray>("text");
    // An empty result means the text was refused.
    QTest::addColumn<QString>("canonical");
    QTest::newRow("plain") << QByteArray("198.51.100.1") << "198.51.100.1";
    // Leading zeros do not make a part octal; "002" is read as 2 and written without them.
    QTest::newRow("leading zeros dropped") << QByteArray("192.000.002.001") << "192.0.2.1";
    QTest::newRow("three parts") << QByteArray("192.0.2") << "";
    QTest::newRow("five parts") << QByteArray("192.0.2.1.5") << "";
    QTest::newRow("part over 255") << QByteArray("192.0.2.256") << "";
    QTest::newRow("empty part") << QByteArray("192..2.1") << "";
    // Common number parsers accept a leading plus, so digits have to be insisted on.
    QTest::newRow("sign") << QByteArray("+192.0.2.1") << "";
    // The value 192 would fit, but a part may have at most three digits.
    QTest::newRow("four digits") << QByteArray("0192.0.2.1") << "";
    QTest::newRow("trailing text") << QByteArray("192.0.2.1x") << "";
}

void DhcpLeaseParsersTest::addresses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, canonical);
    QCOMPARE(canonicalIpv4(text), canonical);
}

QTEST_GUILESS_MAIN(DhcpLeaseParsersTest)
#include "tst_dhcp_lease_parsers.moc"
