// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_lock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ui {

namespace {

const char kLockName[] = "velkaro.lock";

// lstat() does not follow a symlink, so a link to a directory fails S_ISDIR. Mode 0700 passes;
// 0750 leaves 050 under the mask and fails.
bool isPrivateDirectory(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The home folder of the password database, which the environment cannot
// move; $HOME only for a user without an entry. Empty when neither is set.
QByteArray homeFolder()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? int(size) : 16384, Qt::Uninitialized);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry gives a return of 0 with found null, so both are tested. pw_dir
    // points into buffer and is copied into the returned array.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return QByteArray(found->pw_dir);
    return qgetenv("HOME");
}

QByteArray hostName()
{
    // The zeroed array and the length one short keep the name terminated even if it is cut off.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    // The name becomes part of one folder name, so it must not contain a slash.
    return QByteArray(name).replace('/', '_');
}

}  // namespace

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// A lock already held answers Acquired at once, whatever path is given.
InstanceLock::Outcome InstanceLock::acquire(const QString& path)
{
    if (fd_ >= 0)
        return Outcome::Acquired;
    if (path.isEmpty())
        return Outcome::Unavailable;
    // O_CLOEXEC matters for the lock itself: a program started from here would otherwise inherit
    // the descriptor and keep the lock alive after this process ends.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Outcome::Unavailable;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close(), which may change it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    fd_ = fd;
    return Outcome::Acquired;
}

QString InstanceLock::pathIn(const QList<Folder>& folders)
{
    for (const Folder& folder : folders) {
        // An unset variable arrives as an empty path and is skipped here, like a relative one.
        if (!folder.path.startsWith('/'))
            continue;
        if (folder.create) {
            // At most the last two levels are made. The mkdir() results are ignored, since an
            // existing folder is normal and the check below decides.
            const int cut = folder.path.lastIndexOf('/');
            if (cut > 0)
                ::mkdir(folder.path.left(cut).constData(), 0700);  // a missing ~/.cache
            ::mkdir(folder.path.constData(), 0700);
        }
        if (isPrivateDirectory(folder.path))
            return QFile::decodeName(folder.path) + QLatin1Char('/') + QLatin1String(kLockName);
    }
    return {};
}

QString InstanceLock::defaultPath()
{
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    return pathIn({
        {qgetenv("XDG_RUNTIME_DIR"), false},
        {"/run/user/" + uid, false},
        {homeFolder() + "/.cache/velkaro-" + hostName(), true},
        {"/tmp/velkaro-" + uid, true},
    });
}

}  // namespace ui
