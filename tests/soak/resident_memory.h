// SPDX-License-Identifier: GPL-3.0-or-later
// The process's resident set, for soaks that check memory stays flat.
#pragma once

#include <QFile>

#include <unistd.h>

namespace soak {

// Resident bytes from /proc/self/statm; -1 when it cannot be read.
inline long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

// AddressSanitizer holds freed blocks in quarantine, so under it RSS climbs
// with every allocation until the quarantine is full; LeakSanitizer checks
// there instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSetIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentSetIsMeaningful = false;
#else
inline constexpr bool kResidentSetIsMeaningful = true;
#endif
#else
inline constexpr bool kResidentSetIsMeaningful = true;
#endif

inline constexpr long long kAllowedGrowthBytes = 1024 * 1024;

}  // namespace soak
