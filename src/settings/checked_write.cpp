// SPDX-License-Identifier: GPL-3.0-or-later
#include "checked_write.h"

#include "config_file.h"

#include <cerrno>
#include <unistd.h>

namespace settings {

// Loops until the kernel has taken all bytes, resuming after short writes and interrupted calls;
// callers turn a false result into an exception through writeFailed.
bool writeAll(int fd, QByteArrayView bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const size_t left = size_t(bytes.size() - done);
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, left)
                                     : ::pwrite(fd, bytes.data() + done, left, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write that takes nothing would loop forever, and it sets no errno, so one is supplied
        // here.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

void writeFailed(const QString& name)
{
    throw SettingsError(
        QStringLiteral(u"設定ファイル「%1」へ書き込めません（ディスクの空き不足か入出力エラーです）").arg(name).toStdString());
}

}  // namespace settings
