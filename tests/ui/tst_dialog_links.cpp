// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog on the real Linux queries, in a private namespace that looks like
// a laptop: eth0 without carrier, wlan0 with the default route, docker0 with an
// address, tun0 a real tun device whose traffic the test writes and reads
// itself, so the kernel's counters move by exactly known amounts.
#include "app_state.h"
#include "fiftable.h"
#include "form1.h"
#include "netns.h"
#include "netstat/byte_to_str.h"
#include "netstat/linux/linux_ip_helper.h"
#include "skip_or_fail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

namespace netns = testsupport::netns;

namespace {

using netns::words;

constexpr int kReceivePacket = 500;  // bytes one injected packet adds to tun0's receive count
constexpr int kSendPacket = 300;     // bytes one datagram out of tun0 adds to its send count
const char* const kTunAddress = "198.51.100.129";
const char* const kTunPeer = "198.51.100.130";

std::uint16_t ipChecksum(const std::uint8_t* bytes, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// tun0 as a VPN client holds it: open while the object lives, gone with it.
class TunLink {
public:
    TunLink()
    {
        fd_ = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return;
        ifreq request{};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, "tun0", IFNAMSIZ - 1);
        if (::ioctl(fd_, TUNSETIFF, &request) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TunLink()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TunLink(const TunLink&) = delete;
    TunLink& operator=(const TunLink&) = delete;
    bool isOpen() const { return fd_ >= 0; }

    // One UDP datagram from the peer to us: tun0 receives kReceivePacket bytes.
    bool inject() const
    {
        std::array<std::uint8_t, kReceivePacket> packet{};
        packet[0] = 0x45;
        packet[2] = kReceivePacket >> 8;
        packet[3] = kReceivePacket & 0xff;
        packet[8] = 64;
        packet[9] = IPPROTO_UDP;
        inet_pton(AF_INET, kTunPeer, &packet[12]);
        inet_pton(AF_INET, kTunAddress, &packet[16]);
        const std::uint16_t sum = ipChecksum(packet.data(), 20);
        packet[10] = sum >> 8;
        packet[11] = sum & 0xff;
        packet[20] = 9000 >> 8, packet[21] = 9000 & 0xff;  // source port
        packet[22] = 9001 >> 8, packet[23] = 9001 & 0xff;  // a port the test listens on
        packet[24] = (kReceivePacket - 20) >> 8, packet[25] = (kReceivePacket - 20) & 0xff;
        return ::write(fd_, packet.data(), packet.size()) == kReceivePacket;
    }

    // Reads one packet the kernel sent out of tun0 (that read counts it as sent).
    bool takeSent() const
    {
        pollfd one{fd_, POLLIN, 0};
        std::array<std::uint8_t, 2048> packet{};
        return ::poll(&one, 1, 2000) == 1 && ::read(fd_, packet.data(), packet.size()) == kSendPacket;
    }

private:
    int fd_ = -1;
};

// The test's own sockets on tun0's address: one swallows what the peer sends,
// one sends to the peer.
struct TunTraffic {
    int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int source = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~TunTraffic()
    {
        ::close(sink);
        ::close(source);
    }
    bool bindSink()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9001);
        inet_pton(AF_INET, kTunAddress, &address.sin_addr);
        return ::bind(sink, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    bool send()
    {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(9);
        inet_pton(AF_INET, kTunPeer, &peer.sin_addr);
        const QByteArray payload(kSendPacket - 28, 'x');
        return ::sendto(source, payload.constData(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
                        sizeof peer) == payload.size();
    }
    void drain()
    {
        std::array<char, 2048> bytes{};
        while (::recv(sink, bytes.data(), bytes.size(), 0) > 0) {
        }
    }
};

bool configureTun()
{
    return netns::ip(words(QStringLiteral("addr add %1/25 dev tun0").arg(kTunAddress))).ok
           && netns::ip(words("link set tun0 up")).ok;
}

// The dialog as the program starts it, on the real queries; the test ticks.
struct RealDialog {
    RealDialog()
        : dialog(helper, state, {dir.path(), dir.path() + QStringLiteral("/lock")}, [](int) {})
    {
        started = dialog.Load();
        dialog.Timer1.stop();
    }
    QStringList adapters() const
    {
        QStringList names;
        for (int i = 0; i < dialog.cboIfName->count(); ++i)
            names << dialog.cboIfName->itemText(i);
        return names;
    }
    std::uint32_t tableIndexOf(const QString& name) const
    {
        for (const auto& row : dialog.ifRows())
            if (netstat::ByteToStr(row.bDescr) == name)
                return row.dwIndex;
        return 0;
    }
    QString receive() { return dialog.meter().Label1->text(); }
    QString send() { return dialog.meter().Label2->text(); }

    QTemporaryDir dir;
    netstat::linux_impl::LinuxIpHelper helper;
    AppState state;
    fIfTable dialog;
    fIfTable::Startup started{};
};

}  // namespace

class DialogLinksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstAdapterCarriesTheDefaultRoute();
    void firstTickThenKernelDifference();
    void remadeTunIsFollowed();

private:
    std::unique_ptr<netns::PeerNamespace> far_;
    std::unique_ptr<TunLink> tun_;
};

void DialogLinksTest::initTestCase()
{
    if (!netns::available())
        VELKARO_SKIP(QStringLiteral("no private network namespace: ") + netns::unavailableReason());
    far_ = std::make_unique<netns::PeerNamespace>();
    if (!far_->isRunning())
        VELKARO_SKIP("could not make a second network namespace for the far ends");
    // No IPv6 chatter (router and listener reports) on the links made below.
    for (const char* path : {"/proc/sys/net/ipv6/conf/default/disable_ipv6", "/proc/sys/net/ipv6/conf/all/disable_ipv6"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::WriteOnly))
            file.write("1");
    }
    RUN_OK(netns::ip(words("link set lo up")));
    const QString farPid = far_->pidText();
    // eth0: the cable is out (its far end is down).
    RUN_OK(netns::ip(words("link add eth0 type veth peer name eth0p")));
    RUN_OK(netns::ip(words("link set eth0p netns") << farPid));
    RUN_OK(netns::ip(words("addr add 192.0.2.130/25 dev eth0")));
    RUN_OK(netns::ip(words("link set eth0 up")));
    // wlan0: carries the default route.
    RUN_OK(netns::ip(words("link add wlan0 type veth peer name wlan0p")));
    RUN_OK(netns::ip(words("link set wlan0p netns") << farPid));
    RUN_OK(far_->ip(words("addr add 192.0.2.1/25 dev wlan0p")));
    RUN_OK(far_->ip(words("link set wlan0p up")));
    RUN_OK(netns::ip(words("addr add 192.0.2.10/25 dev wlan0")));
    RUN_OK(netns::ip(words("link set wlan0 up")));
    RUN_OK(netns::ip(words("route add default via 192.0.2.1 dev wlan0")));
    // docker0: an address and carrier, no route out.
    RUN_OK(netns::ip(words("link add docker0 type veth peer name docker0p")));
    RUN_OK(netns::ip(words("link set docker0p netns") << farPid));
    RUN_OK(far_->ip(words("link set docker0p up")));
    RUN_OK(netns::ip(words("addr add 198.51.100.1/25 dev docker0")));
    RUN_OK(netns::ip(words("link set docker0 up")));
    // tun0: a VPN's tunnel, when this kernel lets us make one.
    tun_ = std::make_unique<TunLink>();
    if (tun_->isOpen())
        QVERIFY(configureTun());
    else
        tun_.reset();
}

void DialogLinksTest::firstAdapterCarriesTheDefaultRoute()
{
    RealDialog d;
    QCOMPARE(d.started, fIfTable::Startup::Running);
    const QStringList expected = tun_ ? QStringList{"wlan0", "docker0", "tun0", "eth0"}
                                      : QStringList{"wlan0", "docker0", "eth0"};
    QCOMPARE(d.adapters(), expected);
    QCOMPARE(d.dialog.cboIfName->text(), QStringLiteral("wlan0"));
    QCOMPARE(d.state.ifName, QStringLiteral("wlan0"));

    // The cable goes in and the default route moves to eth0: 更新 picks it.
    RUN_OK(far_->ip(words("addr add 192.0.2.129/25 dev eth0p")));
    RUN_OK(far_->ip(words("link set eth0p up")));
    RUN_OK(netns::ip(words("route del default")));
    RUN_OK(netns::ip(words("route add default via 192.0.2.129 dev eth0")));
    d.dialog.meter().settingsCommand();
    QTest::mouseClick(d.dialog.Command3, Qt::LeftButton);
    QCOMPARE(d.adapters().first(), QStringLiteral("eth0"));
    QCOMPARE(d.dialog.cboIfName->text(), QStringLiteral("eth0"));
    QCOMPARE(d.state.ifName, QStringLiteral("eth0"));

    RUN_OK(netns::ip(words("route del default")));
    RUN_OK(netns::ip(words("route add default via 192.0.2.1 dev wlan0")));
}

// Start-up watching tun0: the first tick is a baseline, the second shows
// exactly the bytes that crossed the link in between.
void DialogLinksTest::firstTickThenKernelDifference()
{
    if (!tun_)
        VELKARO_SKIP("no tun device here");
    TunTraffic traffic;
    QVERIFY(traffic.bindSink());
    QVERIFY(tun_->inject());  // counts before start-up
    RealDialog d;
    d.dialog.Combo1->setText(QStringLiteral("B"));
    d.dialog.Combo2->setText(QStringLiteral("B"));
    d.dialog.cboIfName->setText(QStringLiteral("tun0"));
    d.dialog.tick();
    QCOMPARE(d.receive(), QStringLiteral("0.00"));
    QCOMPARE(d.send(), QStringLiteral("0.00"));
    QCOMPARE(d.dialog.meter().receiveBar().height, 0);
    QCOMPARE(d.dialog.meter().sendBar().height, 0);

    QVERIFY(tun_->inject());
    QVERIFY(traffic.send() && tun_->takeSent());
    d.dialog.tick();
    QCOMPARE(d.receive(), QString::number(kReceivePacket));
    QCOMPARE(d.send(), QString::number(kSendPacket));
    traffic.drain();
}

// tun0 goes and comes back under its name (a VPN reconnect) while it is
// watched and carries traffic: the table follows by the link notification,
// with no user action, and the values are tun0's again at the second tick
// after it came back, with nothing above the real rate on the way.
void DialogLinksTest::remadeTunIsFollowed()
{
    if (!tun_)
        VELKARO_SKIP("no tun device here");
    RealDialog d;
    QVERIFY(d.dialog.tableFollower().notifies());
    d.dialog.Combo1->setText(QStringLiteral("B"));
    d.dialog.Combo2->setText(QStringLiteral("B"));
    d.dialog.cboIfName->setText(QStringLiteral("tun0"));
    auto traffic = std::make_unique<TunTraffic>();
    QVERIFY(traffic->bindSink());
    const auto second = [&] {
        QVERIFY(tun_->inject());
        QVERIFY(traffic->send() && tun_->takeSent());
        d.dialog.tick();
    };
    d.dialog.tick();
    second();
    QCOMPARE(d.receive(), QString::number(kReceivePacket));
    const std::uint32_t before = d.tableIndexOf(QStringLiteral("tun0"));

    traffic.reset();
    tun_.reset();  // the VPN drops: tun0 is gone
    d.dialog.tick();
    QCOMPARE(d.receive(), QStringLiteral("0.00"));
    QCOMPARE(d.send(), QStringLiteral("0.00"));

    QElapsedTimer sinceRemade;
    sinceRemade.start();
    tun_ = std::make_unique<TunLink>();
    QVERIFY(tun_->isOpen());
    QVERIFY(configureTun());
    traffic = std::make_unique<TunTraffic>();
    QVERIFY(traffic->bindSink());
    QTRY_VERIFY(d.tableIndexOf(QStringLiteral("tun0")) != 0 && d.tableIndexOf(QStringLiteral("tun0")) != before);
    qInfo("the table had the new tun0 %lld ms after it was made", static_cast<long long>(sinceRemade.elapsed()));

    second();  // the new link's first count: a baseline, no spike
    QCOMPARE(d.receive(), QStringLiteral("0.00"));
    QCOMPARE(d.send(), QStringLiteral("0.00"));
    second();
    QCOMPARE(d.receive(), QString::number(kReceivePacket));
    QCOMPARE(d.send(), QString::number(kSendPacket));
    QCOMPARE(d.dialog.cboIfName->text(), QStringLiteral("tun0"));
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char** argv)
{
    netns::enterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogLinksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog_links.moc"
