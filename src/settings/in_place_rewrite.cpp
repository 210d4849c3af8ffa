// SPDX-License-Identifier: GPL-3.0-or-later
#include "in_place_rewrite.h"

#include "checked_write.h"
#include "config_file.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

// The old content, so that a failure can put it back.
QByteArray readOld(int fd, const struct stat& st, const QString& name)
{
    if (st.st_size > kMaxConfigBytes)
        writeFailed(name);
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + done, size_t(old.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            writeFailed(name);
        done += n;
    }
    return old;
}

// Exactly bytes from offset 0 on, synced.
bool writeWhole(int fd, QByteArrayView bytes)
{
    return writeAll(fd, bytes, 0) && ::ftruncate(fd, bytes.size()) == 0 && ::fdatasync(fd) == 0;
}

// Puts the old content back after a failure; the failure is what gets reported.
void restore(int fd, const QByteArray& old)
{
    [[maybe_unused]] const bool restored = writeWhole(fd, old);
}

}  // namespace

void rewriteInPlace(int fd, QByteArrayView bytes, const QString& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        writeFailed(name);
    if (st.st_nlink != 1)
        throw SettingsError(
            QStringLiteral(u"設定ファイル「%1」にはほかの名前（ハードリンク）もあるため、その場では書き換えません").arg(name).toStdString());
    const QByteArray old = readOld(fd, st, name);

    // Blocks the old content does not cover yet are taken before a byte of it
    // changes. A filesystem without fallocate relies on the checks below.
    const off_t length = std::max<off_t>(bytes.size(), old.size());
    if (::fallocate(fd, 0, 0, length) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        // Nothing was written; a reservation that grew the file is undone.
        [[maybe_unused]] const int cut = ::ftruncate(fd, old.size());
        writeFailed(name);
    }
    if (!writeWhole(fd, bytes)) {
        restore(fd, old);
        writeFailed(name);
    }
}

}  // namespace settings
