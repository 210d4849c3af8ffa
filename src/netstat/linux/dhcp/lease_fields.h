// SPDX-License-Identifier: GPL-3.0-or-later
// Small checked readers shared by the lease parsers.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// Latest time a lease field may name (9999-12-31 23:59:59 UTC); anything later
// is garbage, and the bound keeps every sum and difference of times in range.
inline constexpr std::int64_t kLatestLeaseTime = 253402300799;

// A dotted-quad IPv4 address ("198.51.100.1") in canonical form, or the empty
// text when the bytes are not exactly four decimal parts 0-255.
QString canonicalIpv4(QByteArrayView text);

// The four bytes of an address in network order, as dotted-quad text.
QString ipv4FromBytes(const std::uint8_t* bytes);

// A plain unsigned decimal (no sign, no spaces) up to max, or nullopt.
std::optional<std::int64_t> parseDecimal(QByteArrayView text, std::int64_t max = kLatestLeaseTime);

// Whether name can stand in a file path as an interface name: the kernel's own
// rule (1-15 bytes, no "/", ":" or white space, not "." or "..") and no "..".
bool isSafeIfName(const QString& name);

// Seconds since 1970 UTC of a proleptic Gregorian date and time, or nullopt
// when a part is out of range.
std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace netstat::linux_impl
