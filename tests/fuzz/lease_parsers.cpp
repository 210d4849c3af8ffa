// SPDX-License-Identifier: GPL-3.0-or-later
// The DHCP lease parsers and the D-Bus reply reader over arbitrary bytes. The
// first byte picks the parser; whatever it accepts must be a lease the
// adapter record can hold, or a message that reads back as its header says.
#include "netstat/linux/dhcp/bus_message.h"
#include "netstat/linux/dhcp/dhclient_lease.h"
#include "netstat/linux/dhcp/dhcpcd_lease.h"
#include "netstat/linux/dhcp/lease_fields.h"
#include "netstat/linux/dhcp/networkd_lease.h"
#include "netstat/linux/dhcp/networkmanager_lease.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

void checkBusMessage(QByteArrayView bytes)
{
    namespace bus = netstat::linux_impl::bus;
    const auto length = bus::messageLength(bytes);
    require(!length || *length <= bus::kMaxMessageSize, "message length is capped");
    const auto message = bus::decodeMessage(bytes);
    // Decoding may succeed only when the length read from the header equals the buffer size
    // exactly, with no bytes left over.
    require(!message || (length && *length == static_cast<std::size_t>(bytes.size())), "decoded the whole message");
    // The value is ignored; the call just runs the reader over the decoded message.
    if (message)
        bus::firstValue(*message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    const QByteArray bytes(reinterpret_cast<const char*>(body), static_cast<qsizetype>(length));
    // A fixed time, not the clock, so that an input behaves the same on every run.
    const std::int64_t modified = 1797740000;
    // A first byte of 7 gives 7 % 6 = 1, the networkd lease; remainder 5 falls to the default
    // case.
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
        // This parser gets the fuzzer's own buffer; the QByteArray copy has a zero byte after its
        // end that could hide a read past it.
        check(parseDhcpcdLease(body, length, modified));
        break;
    case 4:
        check(leaseFromNmOptions(optionsFrom(bytes)));
        break;
    default:
        checkBusMessage(bytes);
        break;
    }
    return 0;
}
