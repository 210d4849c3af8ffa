// SPDX-License-Identifier: GPL-3.0-or-later
#include "owned_file.h"

#include "config_file.h"
#include "config_folder.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace settings {

namespace {

// Follows a name from the start folder to a regular file of the effective user, one link at a
// time, and later opens that same file. resolveOwnedFile keeps a descriptor of the folder it has
// reached, the name in it and the stat result; openOwnedFile needs that result unchanged, as it
// compares device and inode against it. Refusals leave as SettingsError, while an open that fails
// with anything but ELOOP comes back as an invalid descriptor with errno for the caller to judge.
constexpr int kMaxLinks = 8;

[[noreturn]] void refuse(const QByteArray& name)
{
    throw SettingsError(refusedFileMessage(QString::fromLocal8Bit(name)).toStdString());
}

[[noreturn]] void cannotLook(const QByteArray& name)
{
    throw SettingsError(QStringLiteral(u"設定ファイル「%1」を調べられません").arg(QString::fromLocal8Bit(name)).toStdString());
}

bool ownedByUs(const struct stat& st) { return st.st_uid == ::geteuid(); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The link's text, when the link is still the one looked at.
QByteArray readOwnLink(int folderFd, const QByteArray& name, const struct stat& link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folderFd, name.constData(), target, sizeof target);
    // readlinkat adds no terminator and cuts a long target silently, so a full buffer may hold
    // only part of a path and is refused.
    if (n <= 0 || n >= ssize_t(sizeof target))
        refuse(name);
    struct stat again {};
    if (::fstatat(folderFd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(again, link))
        refuse(name);
    return QByteArray(target, n);
}

}  // namespace

QString refusedFileMessage(const QString& name)
{
    return QStringLiteral(u"設定ファイル「%1」は通常のファイルでないか、ほかのユーザーのものなので使いません").arg(name);
}

OwnedFile resolveOwnedFile(int folderFd, const QByteArray& name)
{
    if (folderFd < 0)
        cannotLook(name);
    if (name.isEmpty() || name.contains('/'))
        refuse(name);
    OwnedFile file;
    file.name = name;
    bool canSync = false;
    // Opening "." gives the result a folder descriptor of its own, so the caller's folderFd is
    // neither taken over nor closed.
    file.folder = openFolderAt(folderFd, ".", canSync);
    file.canSyncFolder = canSync;
    if (!file.folder.valid())
        cannotLook(name);

    for (int hop = 0;; ++hop) {
        struct stat st {};
        if (::fstatat(file.folder.get(), file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && hop == 0)
                return file;  // nothing yet: a new file may be made here
            if (errno == ENOENT)
                refuse(name);  // a dangling link
            cannotLook(name);
        }
        if (S_ISREG(st.st_mode)) {
            if (!ownedByUs(st))
                refuse(name);
            file.existing = st;
            return file;
        }
        // Hops 0 to 7 may each follow a link; a ninth link, met at hop 8, is refused, which also
        // ends a loop.
        if (!S_ISLNK(st.st_mode) || !ownedByUs(st) || hop == kMaxLinks)
            refuse(name);
        struct stat folder {};
        if (::fstat(file.folder.get(), &folder) != 0 || !ownedByUs(folder))
            refuse(name);

        const QByteArray target = readOwnLink(file.folder.get(), file.name, st);
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray base = target.mid(slash + 1);
        if (base.isEmpty())
            refuse(name);
        // "../dots/config.ini" gives "../dots" with base "config.ini"; "/config.ini" gives "/",
        // since left(0) would be empty; a bare "config.ini" stays in ".".
        const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
        // The folders on the way may be links of anyone's; only the last
        // component decides what is read or written, and it is looked at again.
        UniqueFd next = openFolderAt(file.folder.get(), dir.constData(), canSync);
        if (!next.valid())
            refuse(name);
        file.folder = std::move(next);
        file.canSyncFolder = canSync;
        file.name = base;
    }
}

UniqueFd openOwnedFile(const OwnedFile& file, int accessMode)
{
    // O_NONBLOCK keeps the open from waiting for the other end of a FIFO that took the name since
    // the lookup.
    UniqueFd fd(::openat(file.folder.get(), file.name.constData(),
                         accessMode | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ELOOP)  // a link took the file's place
            refuse(file.name);
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !file.existing || !S_ISREG(st.st_mode) || !sameFile(st, *file.existing) ||
        !ownedByUs(st))
        refuse(file.name);
    return fd;
}

}  // namespace settings
