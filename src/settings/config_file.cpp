// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_file.h"

#include "atomic_replace.h"
#include "config_text.h"
#include "in_place_rewrite.h"
#include "owned_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

[[noreturn]] void fail(const QString& message) { throw SettingsError(message.toStdString()); }

[[noreturn]] void cannotOpen(const QString& name) { fail(QStringLiteral(u"設定ファイル「%1」を開けません").arg(name)); }

[[noreturn]] void tooLarge(const QString& name)
{
    fail(QStringLiteral(u"設定ファイル「%1」が大きすぎます（上限 %2 バイト）").arg(name).arg(kMaxConfigBytes));
}

// The whole file; fd is closed by the caller before any line is applied.
QByteArray readAll(int fd, const QString& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        cannotOpen(name);
    if (st.st_size > kMaxConfigBytes)
        tooLarge(name);
    // In pieces, so that a file which grows is still stopped at the cap and a
    // small file costs no large buffer.
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral(u"設定ファイル「%1」を読み込めません").arg(name));
        if (n == 0)
            return bytes;
        bytes.append(chunk, n);
        if (bytes.size() > kMaxConfigBytes)
            tooLarge(name);
    }
}

QByteArray readConfigBytes(const ConfigFolder& folder, const QString& name)
{
    const OwnedFile file = resolveOwnedFile(folder.fd(), QFile::encodeName(name));
    if (!file.existing)
        cannotOpen(name);
    const UniqueFd fd = openOwnedFile(file, O_RDONLY);
    if (!fd.valid())
        cannotOpen(name);
    return readAll(fd.get(), name);
}

bool notPermitted(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// The existing file opened for writing: the kernel itself says whether we may
// (permission bits, immutable flags, read-only mounts). A file we may not
// write is never replaced, although its folder would let a rename do it. Read-
// write where allowed, as a rewrite in place needs the old content to put
// back; readable says which it is.
UniqueFd openForWriting(const OwnedFile& file, const QString& name, bool& readable)
{
    UniqueFd fd = openOwnedFile(file, O_RDWR);
    readable = fd.valid();
    if (!fd.valid() && errno == EACCES)  // writable but not readable
        fd = openOwnedFile(file, O_WRONLY);
    if (fd.valid())
        return fd;
    if (notPermitted(errno))
        fail(QStringLiteral(u"設定ファイル「%1」への書き込みが許可されていません").arg(name));
    cannotOpen(name);
}

}  // namespace

void FileRead(const ConfigFolder& folder, const QString& name, SettingsTarget& target)
{
    applyConfigText(readConfigBytes(folder, name), target);
}

void FileSave(const ConfigFolder& folder, const QString& name, const SavedSettings& settings)
{
    const QByteArray text = configText(settings);
    const OwnedFile file = resolveOwnedFile(folder.fd(), QFile::encodeName(name));
    UniqueFd existing;
    bool readable = false;
    if (file.existing)
        existing = openForWriting(file, name, readable);
    if (replaceAtomically(file, text) == ReplaceOutcome::Replaced)
        return;
    // The folder takes no new file: only an existing file we may read back
    // can be rewritten in place, with its old content kept on a failure.
    if (!existing.valid() || !readable)
        fail(QStringLiteral(u"設定ファイル「%1」を作成できません").arg(name));
    rewriteInPlace(existing.get(), text, name);
}

}  // namespace settings
