// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one lease or state file of a DHCP client, bounded in size.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl {

// Lease files are a few hundred bytes; one larger than this is not a lease.
inline constexpr qsizetype kLeaseFileCap = 64 * 1024;

struct LeaseFile {
    QByteArray bytes;
    std::int64_t modified = 0;  // modification time, seconds since 1970 UTC
};

// The whole content and modification time of a regular file of at most
// kLeaseFileCap bytes. Returns nullopt when the file is missing, unreadable,
// not a regular file (a FIFO is never opened for blocking reads) or too large.
std::optional<LeaseFile> readLeaseFile(const QString& path);

}  // namespace netstat::linux_impl
