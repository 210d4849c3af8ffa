// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkd_lease.h"

#include "lease_fields.h"
#include "lease_record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cmath>

namespace netstat::linux_impl {

namespace {

// The value of key in an environment-style file (KEY=VALUE, "#" comments,
// optional double quotes), or nullopt when the key is absent.
std::optional<QByteArray> envValue(QByteArrayView text, QByteArrayView key)
{
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('#') || !line.startsWith(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        QByteArray value = line.mid(key.size() + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// lifetime is seconds, or negative when unknown.
DhcpLease leaseWithTimes(const QString& address, const QString& server, std::int64_t obtained, std::int64_t lifetime)
{
    DhcpLease lease;
    lease.address = address;
    lease.server = server;
    lease.obtained = obtained;
    lease.neverExpires = lifetime == kInfiniteLeaseTime;
    if (obtained > 0 && lifetime >= 0 && lifetime < kInfiniteLeaseTime)
        lease.expires = obtained + lifetime;
    return lease;
}

std::optional<DhcpLease> parseKeyValueLease(QByteArrayView text, std::int64_t modified)
{
    const QString server = canonicalIpv4(envValue(text, "SERVER_ADDRESS").value_or(QByteArray()));
    const auto lifetimeText = envValue(text, "LIFETIME");
    const auto lifetime = lifetimeText ? parseDecimal(*lifetimeText) : std::nullopt;
    const QString address = canonicalIpv4(envValue(text, "ADDRESS").value_or(QByteArray()));
    return ifServerKnown(leaseWithTimes(address, server, modified, lifetime.value_or(-1)));
}

std::optional<std::int64_t> jsonCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Microsecond stamps of our era stay below 2^53, so doubles hold them exactly.
    if (!std::isfinite(d) || d < 0 || d > 9.0e15 || d != std::floor(d))
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// An address as JSON text "198.51.100.1" or as the array of its four bytes.
QString jsonAddress(const QJsonValue& value)
{
    if (value.isString())
        return canonicalIpv4(value.toString().toUtf8());
    const QJsonArray bytes = value.toArray();
    if (bytes.size() != 4)
        return {};
    std::uint8_t raw[4];
    for (int i = 0; i < 4; ++i) {
        const auto b = jsonCount(bytes[i]);
        if (!b || *b > 255)
            return {};
        raw[i] = static_cast<std::uint8_t>(*b);
    }
    return ipv4FromBytes(raw);
}

// The lease object: the top level, or the first nested object that holds a
// server address (descriptions wrap it in link and client objects).
std::optional<QJsonObject> findLeaseObject(const QJsonObject& object, int depth)
{
    if (object.contains(u"Server_Address"))
        return object;
    if (depth >= 8)
        return std::nullopt;
    for (const QJsonValue& value : object) {
        if (value.isObject()) {
            if (auto found = findLeaseObject(value.toObject(), depth + 1))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<DhcpLease> parseJsonLease(QByteArrayView text, std::int64_t modified)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto lease = findLeaseObject(document.object(), 0);
    if (!lease)
        return std::nullopt;
    std::int64_t obtained = modified;
    if (const auto stamp = jsonCount(lease->value(u"Timestamp_realtime"))) {
        // systemd's realtime stamps are microseconds; a seconds value is taken as such.
        obtained = *stamp >= 100'000'000'000 ? *stamp / 1'000'000 : *stamp;
        if (obtained > kLatestLeaseTime)
            obtained = 0;
    }
    const std::int64_t lifetime = jsonCount(lease->value(u"Lifetime")).value_or(-1);
    return ifServerKnown(leaseWithTimes(jsonAddress(lease->value(u"Address")), jsonAddress(lease->value(u"Server_Address")),
                                        obtained, lifetime));
}

}  // namespace

QString parseNetworkdLinkState(QByteArrayView text)
{
    const QString path = QString::fromUtf8(envValue(text, "DHCP_LEASE").value_or(QByteArray()));
    return path.startsWith(u'/') ? path : QString();
}

std::optional<DhcpLease> parseNetworkdLease(QByteArrayView text, std::int64_t modified)
{
    const QByteArrayView trimmed = text.trimmed();
    if (trimmed.startsWith('{'))
        return parseJsonLease(trimmed, modified);
    return parseKeyValueLease(text, modified);
}

}  // namespace netstat::linux_impl
