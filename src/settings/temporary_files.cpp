// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporary_files.h"

#include <QByteArrayList>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr int kDigits = 13;  // 2^64 - 1 is "3w5e11264sgsf" in base 36

QByteArray prefixOf(const QByteArray& name) { return '.' + name + '.'; }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What is at entry now, not followed.
bool lookAt(int folder, const QByteArray& entry, struct stat& st)
{
    return ::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool mayBeOurs(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

// The file at entry for taking its lock; a save's file may have been given a
// mode without read permission (the old file's).
UniqueFd openForLock(int folder, const QByteArray& entry)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(::openat(folder, entry.constData(), O_RDONLY | flags));
    if (!fd.valid() && errno == EACCES)
        fd.reset(::openat(folder, entry.constData(), O_WRONLY | flags));
    return fd;
}

void removeIfUnfinished(int folder, const QByteArray& entry)
{
    struct stat seen {};
    if (!lookAt(folder, entry, seen) || !mayBeOurs(seen))
        return;
    const UniqueFd fd = openForLock(folder, entry);
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, seen) || !mayBeOurs(opened))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;  // a running save holds it, or the folder's filesystem has no locks
    // Renamed by its save before the lock was free: the name is another file now, or none.
    struct stat again {};
    if (lookAt(folder, entry, again) && sameFile(again, opened))
        ::unlinkat(folder, entry.constData(), 0);
}

}  // namespace

QByteArray temporaryName(const QByteArray& name)
{
    const QByteArray digits = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    return prefixOf(name) + QByteArray(kDigits - digits.size(), '0') + digits;
}

bool isTemporaryName(const QByteArray& entry, const QByteArray& name)
{
    const QByteArray prefix = prefixOf(name);
    if (entry.size() != prefix.size() + kDigits || !entry.startsWith(prefix))
        return false;
    const QByteArray digits = entry.mid(prefix.size());
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    bool fits = false;
    digits.toULongLong(&fits, 36);
    return fits;
}

bool claimTemporary(int fd, int folder, const QByteArray& entry)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;  // a clean-up holds it and removes the name
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd, &mine) == 0 && lookAt(folder, entry, named) && sameFile(mine, named);
}

void removeUnfinishedTemporaries(int folder, const QByteArray& name)
{
    // A descriptor of its own to list from: closedir closes it.
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    QByteArrayList found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (isTemporaryName(entryName, name))
            found << entryName;
    }
    ::closedir(dir);
    for (const QByteArray& entry : found)
        removeIfUnfinished(folder, entry);
}

}  // namespace settings
