// SPDX-License-Identifier: GPL-3.0-or-later
// The D-Bus wire reader on replies as a bus sends them and on broken ones:
// every broken reply must be refused, none may be read past its end.
#include "netstat/linux/dhcp/bus_message.h"

#include <QTest>
#include <QVariantMap>

#include <cstring>

using namespace netstat::linux_impl::bus;

namespace {

// Little-endian marshalling, enough to write replies by hand.
struct Bytes {
    QByteArray b;
    // Pads with zeros to a multiple of n, counted from the start of this buffer. The result is
    // right only if the buffer later lands at an offset that is itself a multiple of n.
    Bytes& pad(int n)
    {
        while (b.size() % n)
            b.append('\0');
        return *this;
    }
    Bytes& u8(int v) { b.append(char(v)); return *this; }
    Bytes& u32(quint32 v)
    {
        pad(4);
        // The lowest byte goes first: 7 becomes 07 00 00 00.
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
        return *this;
    }
    // The length leaves out the closing NUL, although the NUL is written.
    Bytes& str(const QByteArray& s) { u32(quint32(s.size())); b += s; b.append('\0'); return *this; }
    // Unlike a string, a signature has a one-byte length and so needs no padding in front.
    Bytes& sig(const QByteArray& s) { u8(s.size()); b += s; b.append('\0'); return *this; }
};

// A method return to serial 2 with the given body signature and body.
QByteArray reply(const QByteArray& signature, const QByteArray& body)
{
    Bytes h;
    // Little-endian, method return, no flags, protocol version 1, then the body length and the
    // message's own serial 7. The last zero holds the place of the header field length.
    h.u8('l').u8(2).u8(0).u8(1).u32(quint32(body.size())).u32(7).u32(0);
    // Header field 5 is the reply serial and field 8 the body signature. Each field is a structure
    // and starts on a multiple of 8.
    h.pad(8).u8(5).sig("u").u32(2);
    h.pad(8).u8(8).sig("g").sig(signature);
    // The fields start after 16 fixed bytes. Their length has to be taken before the final
    // padding, which does not count towards it.
    const quint32 fields = quint32(h.b.size() - 16);
    std::memcpy(h.b.data() + 12, &fields, 4);
    // The body must start on a multiple of 8, which also keeps the padding inside the separately
    // built body valid.
    h.pad(8);
    return h.b + body;
}

// a{sv} with Managed (b), Ifindex (u), Dhcp4Config (o) and a skipped au.
QByteArray deviceProperties()
{
    Bytes e;
    e.b = QByteArray(8, '\0');  // the array's length and padding, written below
    e.pad(8).str("Managed").sig("b").u32(1);
    e.pad(8).str("Ifindex").sig("u").u32(7);
    e.pad(8).str("Dhcp4Config").sig("o").str("/org/freedesktop/NetworkManager/DHCP4Config/5");
    // The 8 is the array's length in bytes, not in elements: two numbers of four bytes each.
    e.pad(8).str("Addresses").sig("au").u32(8).u32(1).u32(2);
    // Neither the length field nor the padding before the first entry belongs to the array length,
    // hence the 8 taken off.
    const quint32 length = quint32(e.b.size() - 8);
    std::memcpy(e.b.data(), &length, 4);
    return e.b;
}

}  // namespace

class DhcpBusMessageTest : public QObject {
    Q_OBJECT

private slots:
    void methodCallReadsBack();
    void propertiesReply();
    void brokenReplies_data();
    void brokenReplies();
};

void DhcpBusMessageTest::methodCallReadsBack()
{
    const QByteArray bytes = encodeMethodCall({"org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                               "org.freedesktop.NetworkManager", "GetDeviceByIpIface", {"eth0"}, 3});
    QCOMPARE(messageLength(bytes), std::optional<std::size_t>(bytes.size()));
    // 15 bytes are one short of the fixed header, so the length cannot be known yet. The answer is
    // then 0, which is not the same as an empty optional.
    QCOMPARE(messageLength(bytes.left(15)), std::optional<std::size_t>(0));
    const auto message = decodeMessage(bytes);
    QVERIFY(message);
    QCOMPARE(message->type, MessageType::MethodCall);
    QCOMPARE(message->signature, QByteArray("s"));
    QCOMPARE(firstValue(*message), std::optional<QVariant>(QStringLiteral("eth0")));
}

void DhcpBusMessageTest::propertiesReply()
{
    const auto message = decodeMessage(reply("a{sv}", deviceProperties()));
    QVERIFY(message);
    QCOMPARE(message->type, MessageType::MethodReturn);
    // This is the serial of the call being answered, not the reply's own 7.
    QCOMPARE(message->replySerial, 2u);
    const auto value = firstValue(*message);
    QVERIFY(value);
    const QVariantMap map = value->toMap();
    QCOMPARE(map.value("Managed"), QVariant(true));
    QCOMPARE(map.value("Ifindex"), QVariant(7u));
    QCOMPARE(map.value("Dhcp4Config"), QVariant(QStringLiteral("/org/freedesktop/NetworkManager/DHCP4Config/5")));
    // A value of a type that is skipped keeps its key but has no valid value, and the entries
    // around it are still read.
    QVERIFY(map.contains("Addresses") && !map.value("Addresses").isValid());
}

void DhcpBusMessageTest::brokenReplies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rows made from this reply break one thing each, so a refusal can be traced to that one
    // change.
    const QByteArray good = reply("a{sv}", deviceProperties());
    QByteArray nestedVariants;
    // Each level is a signature of three bytes. A hundred of them take 300, a multiple of 4, so
    // the number inside is still aligned and only the depth is wrong.
    for (int i = 0; i < 100; ++i)
        nestedVariants += Bytes().sig("v").b;
    QByteArray badBool = deviceProperties();
    badBool[badBool.indexOf("Managed") + 12] = 2;  // the boolean's value, after name, signature and padding
    QByteArray noNul = deviceProperties();
    noNul[noNul.indexOf("Ifindex") + 7] = 'x';
    QByteArray longArray = deviceProperties();
    longArray[1] = 0x10;  // 4096 bytes more than there are

    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("one byte too many") << good + '\0';
    // replace works in place, so each row changes a copy and leaves the good reply intact for the
    // next.
    QTest::newRow("unknown endianness") << QByteArray(good).replace(0, 1, "x");
    QTest::newRow("protocol version 2") << QByteArray(good).replace(3, 1, "\x02");
    QTest::newRow("message type 9") << QByteArray(good).replace(1, 1, "\x09");
    QTest::newRow("boolean of 2") << reply("a{sv}", badBool);
    QTest::newRow("string without its NUL") << reply("a{sv}", noNul);
    QTest::newRow("array longer than the body") << reply("a{sv}", longArray);
    // Bytes 4 to 7 lie between the array length and its first entry, and must be zero.
    QTest::newRow("padding not zero") << reply("a{sv}", QByteArray(deviceProperties()).replace(4, 1, "\x01"));
    QTest::newRow("variants nested past the limit") << reply("v", nestedVariants + Bytes().sig("u").u32(1).b);
    QTest::newRow("empty structure") << reply("a()", Bytes().u32(0).pad(8).b);
    QTest::newRow("dictionary entry outside an array") << reply("{sv}", QByteArray(16, '\0'));
    // The three bytes are field code 5, signature length 1 and the type. Only the type changes, so
    // the field keeps its size.
    QTest::newRow("reply serial of the wrong type")
        << QByteArray(good).replace(good.indexOf("\x05\x01u"), 3, QByteArray("\x05\x01s", 3));
}

void DhcpBusMessageTest::brokenReplies()
{
    QFETCH(QByteArray, bytes);
    const auto message = decodeMessage(bytes);
    // The refusal may come from either step, the decoding of the message or the reading of its
    // first value. The second runs only if the first gave a message.
    QVERIFY(!message || !firstValue(*message));
}

QTEST_GUILESS_MAIN(DhcpBusMessageTest)
#include "tst_dhcp_bus_message.moc"
