// SPDX-License-Identifier: GPL-3.0-or-later
#include "dhcpcd_lease.h"

#include "lease_fields.h"
#include "lease_record.h"

#include <QByteArray>
#include <QList>

#include <cstring>

namespace netstat::linux_impl {

namespace {

// RFC 2131 layout of the fixed part.
constexpr std::size_t kYiaddrOffset = 16;
// The fields adjoin: sname ends at 44 + 64 = 108 where file begins, file ends at 108 + 128 = 236
// where the cookie begins, and its 4 bytes lead to the options at 240.
constexpr std::size_t kSnameOffset = 44;
constexpr std::size_t kSnameSize = 64;
constexpr std::size_t kFileOffset = 108;
constexpr std::size_t kFileSize = 128;
constexpr std::size_t kCookieOffset = 236;
constexpr std::size_t kOptionsOffset = 240;
constexpr std::uint8_t kCookie[4] = {0x63, 0x82, 0x53, 0x63};

// Pad and end are single bytes with no length byte after them, so readOptionArea must handle both
// before it reads a length.
constexpr std::uint8_t kPad = 0;
constexpr std::uint8_t kEnd = 255;
constexpr std::uint8_t kWins = 44;
constexpr std::uint8_t kLeaseTime = 51;
constexpr std::uint8_t kOverload = 52;
constexpr std::uint8_t kServerId = 54;

// Raw option values, joined across all areas read. An empty one means the option was absent or had
// no data.
struct Options {
    QByteArray wins, leaseTime, overload, serverId;
};

// Appends the options of one area; RFC 3396 joins repeated instances of one
// code. Returns false when an option runs past the area.
bool readOptionArea(const std::uint8_t* area, std::size_t size, Options& out)
{
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t code = area[i];
        if (code == kEnd)
            return true;
        if (code == kPad) {
            ++i;
            continue;
        }
        // The first test keeps the length byte itself inside the area. With size 10 and i 6, a
        // length of 2 just fits (6 + 2 + 2 = 10) and 3 is refused.
        if (i + 1 >= size || i + 2 + area[i + 1] > size)
            return false;
        const std::uint8_t length = area[i + 1];
        const auto* value = reinterpret_cast<const char*>(area + i + 2);
        // Other codes get no target, but their length is still checked and stepped over.
        QByteArray* target = code == kWins ? &out.wins
                             : code == kLeaseTime ? &out.leaseTime
                             : code == kOverload ? &out.overload
                             : code == kServerId ? &out.serverId
                                                 : nullptr;
        if (target)
            target->append(value, length);
        i += 2 + std::size_t{length};
    }
    // An area without its end option was cut short.
    return false;
}

std::optional<std::uint32_t> bigEndian32(const QByteArray& bytes)
{
    if (bytes.size() != 4)
        return std::nullopt;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // Widened before shifting, as a high first byte would not fit a signed int. Bytes 00 01 51 80
    // give 86400, one day.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

}  // namespace

std::optional<DhcpLease> parseDhcpcdLease(const std::uint8_t* data, std::size_t size, std::int64_t modified)
{
    // The size test must come before memcmp, and it also puts every fixed field read below inside
    // the buffer.
    if (!data || size < kOptionsOffset || std::memcmp(data + kCookieOffset, kCookie, sizeof kCookie) != 0)
        return std::nullopt;
    Options options;
    // The main area goes first because it says whether the other two hold options.
    if (!readOptionArea(data + kOptionsOffset, size - kOptionsOffset, options))
        return std::nullopt;
    // Option 52: 1 = the file field holds options too, 2 = sname, 3 = both; file first.
    if (!options.overload.isEmpty()) {
        if (options.overload.size() != 1)
            return std::nullopt;
        // Copied before the other areas are read, so an option 52 found inside them cannot change
        // which ones are read.
        const auto areas = static_cast<std::uint8_t>(options.overload[0]);
        if (areas < 1 || areas > 3)
            return std::nullopt;
        if ((areas & 1) && !readOptionArea(data + kFileOffset, kFileSize, options))
            return std::nullopt;
        if ((areas & 2) && !readOptionArea(data + kSnameOffset, kSnameSize, options))
            return std::nullopt;
    }

    DhcpLease lease;
    // An all-zero address leaves lease.address empty, meaning that the message does not say.
    const QString given = ipv4FromBytes(data + kYiaddrOffset);
    if (given != u"0.0.0.0")
        lease.address = given;
    if (options.serverId.size() == 4)
        lease.server = ipv4FromBytes(reinterpret_cast<const std::uint8_t*>(options.serverId.constData()));
    // Whole addresses only: 6 bytes give no servers, 4 give one, and 12 give the first two.
    if (options.wins.size() >= 4 && options.wins.size() % 4 == 0) {
        const auto* wins = reinterpret_cast<const std::uint8_t*>(options.wins.constData());
        lease.primaryWins = ipv4FromBytes(wins);
        if (options.wins.size() >= 8)
            lease.secondaryWins = ipv4FromBytes(wins + 4);
    }
    lease.obtained = modified;
    const auto leaseTime = bigEndian32(options.leaseTime);
    // A missing lease time compares unequal, so it is not taken for an infinite one.
    lease.neverExpires = leaseTime == kInfiniteLeaseTime;
    // Without a known start there is no end to compute, and expires stays 0. The sum is 64-bit:
    // 1000000 + 86400 gives 1086400.
    if (modified > 0 && leaseTime && *leaseTime < kInfiniteLeaseTime)
        lease.expires = modified + *leaseTime;
    return ifServerKnown(lease);
}

}  // namespace netstat::linux_impl
