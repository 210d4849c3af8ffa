// SPDX-License-Identifier: GPL-3.0-or-later
// Broken replies from a bus, through sd-bus to our reading of them: a fake bus
// on a socket of this test answers the lookup's second call (the device's
// properties) with each reply of the table in turn. A broken one must never
// be taken as the service's answer: the lease files answer instead, within
// the budget, and nothing is read past a reply's end.
#include "netstat/linux/dhcp/dhcp_lease_sources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace netstat::linux_impl;

namespace {

// Stands for the serial of the call a reply answers, until the fake bus knows it.
constexpr quint32 kSerialMark = 0x7e57ab1e;

// Little-endian marshalling, enough to write replies by hand.
struct Bytes {
    QByteArray b;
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
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
        return *this;
    }
    Bytes& str(const QByteArray& s) { u32(quint32(s.size())); b += s; b.append('\0'); return *this; }
    Bytes& sig(const QByteArray& s) { u8(s.size()); b += s; b.append('\0'); return *this; }
};

// A method return (type 2) or error (3) to the marked serial.
QByteArray reply(const QByteArray& signature, const QByteArray& body, int type = 2)
{
    Bytes h;
    h.u8('l').u8(type).u8(0).u8(1).u32(quint32(body.size())).u32(7).u32(0);
    h.pad(8).u8(5).sig("u").u32(kSerialMark);
    if (type == 3)
        h.pad(8).u8(4).sig("s").str("org.freedesktop.DBus.Error.UnknownMethod");
    if (!signature.isEmpty())
        h.pad(8).u8(8).sig("g").sig(signature);
    const quint32 fields = quint32(h.b.size() - 16);
    std::memcpy(h.b.data() + 12, &fields, 4);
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
    e.pad(8).str("Dhcp4Config").sig("o").str("/");
    e.pad(8).str("Addresses").sig("au").u32(8).u32(1).u32(2);
    const quint32 length = quint32(e.b.size() - 8);
    std::memcpy(e.b.data(), &length, 4);
    return e.b;
}

// The little-endian number at at; bytes past the end count as 0.
quint32 u32At(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (qsizetype i = 0; i < 4 && at + i < bytes.size(); ++i)
        v |= quint32(quint8(bytes[at + i])) << (8 * i);
    return v;
}

// A bus of one connection on path: answers the authentication and Hello, the
// first call with a device's object path, the second with secondReply (its
// serial mark replaced by the call's serial) and every later call with an
// error, until the client hangs up or ten seconds pass.
class FakeBus {
public:
    FakeBus(const QByteArray& path, QByteArray secondReply) : secondReply_(std::move(secondReply))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(listener_, 4) == 0;
        if (listening_)
            thread_ = std::thread([this] { serve(); });
    }
    ~FakeBus()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool listening() const { return listening_; }
    bool sentSecondReply() const { return sentSecond_; }

private:
    // Reads more into inbox_; false on hang-up or ten quiet seconds.
    bool receive(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 10'000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        inbox_.append(buffer, n);
        return true;
    }

    bool authenticate(int fd)
    {
        const QByteArray ok = "OK 0123456789abcdef0123456789abcdef\r\n";
        for (;;) {
            const qsizetype end = inbox_.indexOf("\r\n");
            if (end < 0) {
                if (!receive(fd))
                    return false;
                continue;
            }
            const QByteArray line = inbox_.left(end);
            inbox_.remove(0, end + 2);
            if (line.startsWith('\0'))
                inbox_.prepend(line.mid(1) + "\r\n");  // the credentials byte before AUTH
            else if (line == "AUTH EXTERNAL")
                ::send(fd, "DATA\r\n", 6, MSG_NOSIGNAL);
            else if (line.startsWith("AUTH EXTERNAL ") || line.startsWith("DATA"))
                ::send(fd, ok.constData(), static_cast<std::size_t>(ok.size()), MSG_NOSIGNAL);
            else if (line == "BEGIN")
                return true;
            else
                ::send(fd, "ERROR\r\n", 7, MSG_NOSIGNAL);
        }
    }

    void answer(int fd, int index, quint32 serial)
    {
        QByteArray bytes = index == 0   ? reply("s", Bytes().str(":1.1").b)
                           : index == 1 ? reply("o", Bytes().str("/org/freedesktop/NetworkManager/Devices/3").b)
                           : index == 2 ? secondReply_
                                        : reply("", {}, 3);
        const char mark[4] = {char(kSerialMark), char(kSerialMark >> 8), char(kSerialMark >> 16), char(kSerialMark >> 24)};
        const qsizetype at = bytes.indexOf(QByteArrayView(mark, 4));
        if (at >= 0)
            std::memcpy(bytes.data() + at, &serial, 4);
        if (index == 2)
            sentSecond_ = true;
        ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
    }

    void serve()
    {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 10'000) <= 0)
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (authenticate(fd))
            for (int index = 0; receiveMessage(fd); ++index) {
                const quint32 serial = u32At(inbox_, 8);
                inbox_.remove(0, messageLength());
                answer(fd, index, serial);
            }
        ::close(fd);
    }

    // Reads until inbox_ begins with a whole message; false on hang-up.
    bool receiveMessage(int fd)
    {
        while (inbox_.size() < 16 || inbox_.size() < messageLength())
            if (!receive(fd))
                return false;
        return true;
    }

    qsizetype messageLength() const
    {
        return ((16 + qsizetype(u32At(inbox_, 12)) + 7) / 8) * 8 + qsizetype(u32At(inbox_, 4));
    }

    QByteArray secondReply_;
    QByteArray inbox_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> sentSecond_ = false;
    std::thread thread_;
};

}  // namespace

class DhcpBusRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void brokenRepliesAreRefused_data();
    void brokenRepliesAreRefused();

private:
    QTemporaryDir dir_;
};

void DhcpBusRepliesTest::brokenRepliesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    const QByteArray good = reply("a{sv}", deviceProperties());
    QByteArray nestedVariants;
    for (int i = 0; i < 100; ++i)
        nestedVariants += Bytes().sig("v").b;
    QByteArray badBool = deviceProperties();
    badBool[badBool.indexOf("Managed") + 12] = 2;  // the boolean's value, after name, signature and padding
    QByteArray noNul = deviceProperties();
    noNul[noNul.indexOf("Ifindex") + 7] = 'x';
    QByteArray longArray = deviceProperties();
    longArray[1] = 0x10;  // 4096 bytes more than there are

    // Read: managed without DHCPv4, so no lease at all, not the files' one.
    QTest::newRow("well-formed") << good << false;
    QTest::newRow("cut short") << good.left(good.size() - 1) << true;
    QTest::newRow("unknown endianness") << QByteArray(good).replace(0, 1, "x") << true;
    QTest::newRow("protocol version 2") << QByteArray(good).replace(3, 1, "\x02") << true;
    QTest::newRow("message type 9") << QByteArray(good).replace(1, 1, "\x09") << true;
    QTest::newRow("boolean of 2") << reply("a{sv}", badBool) << true;
    QTest::newRow("string without its NUL") << reply("a{sv}", noNul) << true;
    QTest::newRow("array longer than the body") << reply("a{sv}", longArray) << true;
    QTest::newRow("padding not zero") << reply("a{sv}", QByteArray(deviceProperties()).replace(4, 1, "\x01")) << true;
    QTest::newRow("variants nested past the limit") << reply("v", nestedVariants + Bytes().sig("u").u32(1).b) << true;
    QTest::newRow("empty structure") << reply("a()", Bytes().u32(0).pad(8).b) << true;
    QTest::newRow("dictionary entry outside an array") << reply("{sv}", QByteArray(16, '\0')) << true;
    QTest::newRow("reply serial of the wrong type")
        << QByteArray(good).replace(good.indexOf("\x05\x01u"), 3, QByteArray("\x05\x01s", 3)) << true;
}

void DhcpBusRepliesTest::brokenRepliesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QVERIFY(dir_.isValid());
    QVERIFY(QDir().mkpath(dir_.filePath("var/lib/dhcp")));
    QFile leases(dir_.filePath("var/lib/dhcp/dhclient.leases"));
    QVERIFY(leases.open(QIODevice::WriteOnly));
    leases.write("lease {\n  interface \"eth0\";\n  option dhcp-server-identifier 192.0.2.1;\n}\n");
    leases.close();
    // A socket of its own for each reply: a bus that ran out of time is left alone a while.
    const QString socket = dir_.filePath(QStringLiteral("bus-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
    std::optional<DhcpLease> lease;
    bool sent = false;
    {
        FakeBus bus(QFile::encodeName(socket), bytes);
        QVERIFY(bus.listening());
        lease = findDhcpLeaseIn(LeaseSources{dir_.path(), QStringLiteral("unix:path=") + socket}, 7, "eth0");
        sent = bus.sentSecondReply();
    }
    QVERIFY2(sent, "the lookup never asked for the device's properties");
    // dbus-daemon checks every message it passes on, so only a broken daemon sends these two.
    QEXPECT_FAIL("protocol version 2", "sd-bus reads this message of protocol version 2 as one of version 1", Continue);
    QEXPECT_FAIL("boolean of 2", "sd-bus reads every boolean but 0 as true", Continue);
    QCOMPARE(lease.has_value(), refused);
    if (lease)
        QCOMPARE(lease->server, QStringLiteral("192.0.2.1"));
}

QTEST_GUILESS_MAIN(DhcpBusRepliesTest)
#include "tst_dhcp_bus_replies.moc"
