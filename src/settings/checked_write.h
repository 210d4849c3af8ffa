// SPDX-License-Identifier: GPL-3.0-or-later
// Writing that notices every failure: short writes, full disks, and errors of
// the delayed write-back that only the sync reports.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace settings {

// write(2), or pwrite(2) from offset when it is not negative, until all of
// bytes went out. False with errno set on an error (ENOSPC when the file takes
// no more).
bool writeAll(int fd, QByteArrayView bytes, off_t offset = -1);

// Throws SettingsError for a file whose writing failed.
[[noreturn]] void writeFailed(const QString& name);

}  // namespace settings
