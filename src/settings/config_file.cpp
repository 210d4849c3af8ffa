#include "config_file.h"

#include "config_text.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace settings {

namespace {

[[noreturn]] void fail(const QString& message) { throw SettingsError(message.toStdString()); }

// The whole file; the QFile closes it on return, before any line is applied.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral(u"設定ファイル「%1」を開けません").arg(path));
    const auto tooLarge = [&path] {
        fail(QStringLiteral(u"設定ファイル「%1」が大きすぎます（上限 %2 バイト）").arg(path).arg(kMaxConfigBytes));
    };
    if (file.size() > kMaxConfigBytes)
        tooLarge();
    // In pieces, so that a file which grows, or a device without a size, is
    // still stopped at the cap and a small file costs no large buffer.
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            fail(QStringLiteral(u"設定ファイル「%1」を読み込めません").arg(path));
        if (n == 0)
            return bytes;
        bytes.append(chunk, n);
        if (bytes.size() > kMaxConfigBytes)
            tooLarge();
    }
}

// A file we may not write must not be replaced through its directory, which a
// rename would do. Opening it for writing, without truncating, asks the kernel
// itself: permission bits, immutable flags and read-only mounts all count.
void refuseUnwritableFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != ENOENT)
        fail(QStringLiteral(u"設定ファイル「%1」への書き込みが許可されていません").arg(path));
}

}  // namespace

void FileRead(const QString& path, SettingsTarget& target)
{
    applyConfigText(readWholeFile(path), target);
}

void FileSave(const QString& path, const SavedSettings& settings)
{
    const QByteArray text = configText(settings);
    refuseUnwritableFile(path);

    QSaveFile file(path);
    // Writing in place when no temporary can be made beside the file would
    // leave it half-written on a failure: a directory we may not write fails.
    file.setDirectWriteFallback(false);
    // Unbuffered: a write error that surfaced only in commit's own flush would
    // not stop the rename, and an empty file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(QStringLiteral(u"設定ファイル「%1」を作成できません").arg(path));
    // Errors of the delayed write-back show at the sync, which commit ignores.
    const bool written = file.write(text) == text.size() && ::fdatasync(file.handle()) == 0;
    if (!written || !file.commit()) {
        file.cancelWriting();
        fail(QStringLiteral(u"設定ファイル「%1」へ書き込めません（ディスクの空き不足か入出力エラーです）").arg(path));
    }
}

}  // namespace settings
