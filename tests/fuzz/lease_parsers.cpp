// SPDX-License-Identifier: GPL-3.0-or-later
// The DHCP lease parsers and our reading of D-Bus replies over arbitrary
// bytes. The first byte picks the parser; whatever it accepts must be a lease
// the adapter record can hold. For a reply, the bytes describe a value of any
// D-Bus type (see appendValue), built by sd-bus into a message as sd-bus would
// hand it to us; what we read of it must hold to the same rules.
#include "netstat/linux/dhcp/bus_reply.h"
#include "netstat/linux/dhcp/dhclient_lease.h"
#include "netstat/linux/dhcp/dhcpcd_lease.h"
#include "netstat/linux/dhcp/lease_fields.h"
#include "netstat/linux/dhcp/networkd_lease.h"
#include "netstat/linux/dhcp/networkmanager_lease.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <systemd/sd-bus.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace netstat::linux_impl;

namespace {

// Feeds one input to one of six targets and aborts when a result breaks a rule, which the fuzzer
// sees as a crash. The entry point strips the selector byte and passes the rest on; lease results
// go through check, bus messages through checkBusMessage. Refusing the input is a valid outcome
// for both, so only accepted results are judged.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "lease invariant broken: %s\n", what);
        std::abort();
    }
}

// Text passes only when canonicalIpv4 returns it unchanged, so an address it would rewrite fails,
// as does one it rejects.
bool isAddressOrEmpty(const QString& text)
{
    return text.isEmpty() || canonicalIpv4(text.toLatin1()) == text;
}

void check(const std::optional<DhcpLease>& lease)
{
    if (!lease)
        return;
    // The server is the one address that must be present; the others may be empty.
    require(!lease->server.isEmpty() && isAddressOrEmpty(lease->server), "server is a dotted address");
    require(isAddressOrEmpty(lease->address), "the address given is a dotted address");
    require(!lease->neverExpires || lease->expires == 0, "an endless lease has no expiry time");
    require(isAddressOrEmpty(lease->primaryWins) && isAddressOrEmpty(lease->secondaryWins), "WINS are addresses");
    require(lease->obtained >= 0 && lease->expires >= 0, "times are not negative");
    // A time may pass kLatestLeaseTime by at most 4294967295, the largest unsigned 32-bit value.
    require(lease->obtained <= kLatestLeaseTime + 0xffffffffLL && lease->expires <= kLatestLeaseTime + 0xffffffffLL,
            "times are bounded");
}

// NetworkManager's Options as "key=value" lines.
QVariantMap optionsFrom(const QByteArray& text)
{
    QVariantMap options;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". Lines with no '='
        // or an empty key are dropped, and a repeated key keeps its last value.
        if (eq > 0)
            options.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return options;
}

// The fuzzer's bytes, read front to back; past the end every read is empty.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A length byte, then that many bytes.
    QByteArray text()
    {
        const std::size_t length = std::min<std::size_t>(byte(), size_ - pos_);
        QByteArray bytes(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(length));
        pos_ += length;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The index just past the single complete type at sig[i], or -1.
qsizetype typeEnd(const QByteArray& sig, qsizetype i, int depth)
{
    if (i >= sig.size() || depth > 64)
        return -1;
    const char c = sig[i];
    if (c == 'a')
        return typeEnd(sig, i + 1, depth + 1);
    if (c == '(' || c == '{') {
        const char close = c == '(' ? ')' : '}';
        qsizetype j = i + 1;
        if (j < sig.size() && sig[j] == close)
            return -1;  // D-Bus has no empty structure, though sd-bus would build one
        while (j >= 0 && j < sig.size() && sig[j] != close)
            j = typeEnd(sig, j, depth + 1);
        return j >= 0 && j < sig.size() ? j + 1 : -1;
    }
    return std::strchr("ybnqiuxtdsogv", c) && c != '\0' ? i + 1 : -1;
}

// Appends the value of the complete type at sig[i], its contents taken from
// in: numbers as their bytes, strings as text(), a variant's signature as
// text() before its value, an array's length as a byte (0 to 3). Returns the
// index past the type, or -1 when sd-bus refused what the bytes describe.
// nesting: the deepest container nesting so far.
qsizetype appendValue(sd_bus_message* m, const QByteArray& sig, qsizetype i, Input& in, int depth, int& nesting)
{
    const qsizetype end = typeEnd(sig, i, depth);
    if (end < 0 || depth > 40)
        return -1;
    nesting = std::max(nesting, depth);
    const char c = sig[i];
    const QByteArray contents = sig.mid(i + 1, end - i - (c == 'a' ? 1 : 2));
    int r = 0;
    if (c == 'v') {
        const QByteArray inner = in.text();
        r = sd_bus_message_open_container(m, 'v', inner.constData());
        if (r < 0 || appendValue(m, inner, 0, in, depth + 1, nesting) != inner.size())
            return -1;
    } else if (c == 'a' || c == '(' || c == '{') {
        const char type = c == 'a' ? 'a' : c == '(' ? 'r' : 'e';
        if (sd_bus_message_open_container(m, type, contents.constData()) < 0)
            return -1;
        const int count = c == 'a' ? in.byte() % 4 : 1;
        for (int k = 0; k < count; ++k) {
            for (qsizetype j = 0; j < contents.size();) {
                j = appendValue(m, contents, j, in, depth + 1, nesting);
                if (j < 0)
                    return -1;
                if (c == 'a')
                    break;  // an array's contents are one type
            }
        }
    } else if (c == 's' || c == 'o' || c == 'g') {
        return sd_bus_message_append_basic(m, c, in.text().constData()) < 0 ? -1 : end;
    } else {
        alignas(8) std::uint8_t bytes[8] = {};
        for (std::uint8_t& b : bytes)
            b = in.byte();
        return sd_bus_message_append_basic(m, c, bytes) < 0 ? -1 : end;
    }
    return r < 0 || sd_bus_message_close_container(m) < 0 ? -1 : end;
}

// A bus that is never connected: sd-bus makes messages only on a started one.
sd_bus* messageFactory()
{
    static sd_bus* bus = [] {
        int fds[2];
        sd_bus* made = nullptr;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0 || sd_bus_new(&made) < 0 ||
            sd_bus_set_fd(made, fds[0], fds[0]) < 0 || sd_bus_start(made) < 0)
            std::abort();
        return made;
    }();
    return bus;
}

void checkBusReply(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const QByteArray signature = in.text();
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(messageFactory(), &m, "/", "org.velkaro.Fuzz", "Reply") < 0)
        std::abort();
    int nesting = 0;
    const bool built = !signature.isEmpty() && appendValue(m, signature, 0, in, 0, nesting) == signature.size() &&
                       sd_bus_message_seal(m, 1, 0) >= 0 && sd_bus_message_rewind(m, 1) >= 0;
    if (built) {
        const auto value = netstat::linux_impl::bus::firstValue(m);
        // D-Bus allows 32 levels of arrays and 32 of structures.
        require(value.has_value() || nesting > 32, "a well-formed value reads");
        if (value && value->metaType() == QMetaType::fromType<QVariantMap>()) {
            const QVariantMap map = value->toMap();
            const NmDevice device = nmDeviceFrom(map, 7);
            require(device.verdict != NmDevice::Verdict::Dhcp ||
                        (device.dhcp4Config.startsWith(u'/') && device.dhcp4Config != u"/"),
                    "a DHCPv4 configuration is an object of its own");
            check(leaseFromNmOptions(map));
        }
    }
    sd_bus_message_unref(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    const QByteArray bytes(reinterpret_cast<const char*>(body), static_cast<qsizetype>(length));
    const std::int64_t modified = 1797740000;
    switch (data[0] % 6) {
    case 0:
        check(parseDhclientLeases(bytes, QStringLiteral("eth0")));
        break;
    case 1:
        check(parseNetworkdLease(bytes, modified));
        break;
    case 2:
        require(parseNetworkdLinkState(bytes).isEmpty() || parseNetworkdLinkState(bytes).startsWith(u'/'),
                "lease path is absolute");
        break;
    case 3:
        check(parseDhcpcdLease(body, length, modified));
        break;
    case 4:
        check(leaseFromNmOptions(optionsFrom(bytes)));
        break;
    default:
        checkBusReply(body, length);
        break;
    }
    return 0;
}
