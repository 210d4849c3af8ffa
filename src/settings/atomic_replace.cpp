// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_replace.h"

#include "checked_write.h"
#include "temporary_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The old file's mode and group on the new one; false when the group cannot be
// kept (its readers would change). A new file keeps what creating it gave.
bool takeAttributes(int fd, const OwnedFile& file)
{
    if (!file.existing)
        return true;
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    if (made.st_gid != file.existing->st_gid && ::fchown(fd, uid_t(-1), file.existing->st_gid) != 0)
        return false;
    return ::fchmod(fd, file.existing->st_mode & 07777) == 0;
}

}  // namespace

ReplaceOutcome replaceAtomically(const OwnedFile& file, QByteArrayView bytes)
{
    const int folder = file.folder.get();
    // What an earlier save here left behind (killed before its rename) goes first.
    removeUnfinishedTemporaries(folder, file.name);
    QByteArray tmpName;
    UniqueFd tmp;
    for (int attempt = 0; attempt < 16 && !tmp.valid(); ++attempt) {
        tmpName = temporaryName(file.name);
        // A new file gets 0666 less the umask (and a default ACL) as any would;
        // a replacement stays private until it has the old file's mode.
        tmp.reset(::openat(folder, tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           file.existing ? 0600 : 0666));
        if (!tmp.valid() && errno != EEXIST) {
            if (folderRefusesNewFiles(errno))
                return ReplaceOutcome::NeedsInPlace;
            writeFailed(QString::fromLocal8Bit(file.name));
        }
        if (tmp.valid() && !claimTemporary(tmp.get(), folder, tmpName))
            tmp.reset();  // another save's clean-up took the name: it removes it
    }
    if (!tmp.valid())
        writeFailed(QString::fromLocal8Bit(file.name));
    // The lock of temporary_files.h lives as long as this descriptor, held
    // past the checked close of tmp until the rename is done.
    const UniqueFd lock(::fcntl(tmp.get(), F_DUPFD_CLOEXEC, 0));
    const auto discard = [&] { ::unlinkat(folder, tmpName.constData(), 0); };
    if (!lock.valid()) {
        discard();
        writeFailed(QString::fromLocal8Bit(file.name));
    }
    if (!takeAttributes(tmp.get(), file)) {
        discard();
        return ReplaceOutcome::NeedsInPlace;
    }
    // Errors of the delayed write-back only show at the sync.
    const bool written = writeAll(tmp.get(), bytes) && ::fdatasync(tmp.get()) == 0;
    if (!written || ::close(tmp.release()) != 0) {
        discard();
        writeFailed(QString::fromLocal8Bit(file.name));
    }
    // The final name is replaced, never followed: whatever took its place
    // since it was checked (a link, another file) is what goes.
    if (::renameat(folder, tmpName.constData(), folder, file.name.constData()) != 0) {
        discard();
        writeFailed(QString::fromLocal8Bit(file.name));
    }
    // Without this a crash could bring back the old name's file, or none.
    if (file.canSyncFolder && ::fsync(folder) != 0 && errno != EINVAL)
        writeFailed(QString::fromLocal8Bit(file.name));
    return ReplaceOutcome::Replaced;
}

}  // namespace settings
