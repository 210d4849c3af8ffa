// The DHCP lease parsers over arbitrary bytes. The first byte picks the
// parser; whatever it accepts must be a lease the adapter record can hold.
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

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "lease invariant broken: %s\n", what);
        std::abort();
    }
}

bool isAddressOrEmpty(const QString& text)
{
    return text.isEmpty() || canonicalIpv4(text.toLatin1()) == text;
}

void check(const std::optional<DhcpLease>& lease)
{
    if (!lease)
        return;
    require(!lease->server.isEmpty() && isAddressOrEmpty(lease->server), "server is a dotted address");
    require(isAddressOrEmpty(lease->primaryWins) && isAddressOrEmpty(lease->secondaryWins), "WINS are addresses");
    require(lease->obtained >= 0 && lease->expires >= 0, "times are not negative");
    require(lease->obtained <= kLatestLeaseTime + 0xffffffffLL && lease->expires <= kLatestLeaseTime + 0xffffffffLL,
            "times are bounded");
}

// NetworkManager's Options as "key=value" lines.
QVariantMap optionsFrom(const QByteArray& text)
{
    QVariantMap options;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            options.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return options;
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
    switch (data[0] % 5) {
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
    default:
        check(leaseFromNmOptions(optionsFrom(bytes)));
        break;
    }
    return 0;
}
