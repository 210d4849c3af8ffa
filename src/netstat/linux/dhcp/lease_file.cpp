// SPDX-License-Identifier: GPL-3.0-or-later
#include "lease_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace netstat::linux_impl {

namespace {

// Reads one small file whole into memory under a hard size limit. readLeaseFile opens the path,
// checks type and size on the open descriptor, then reads to the end of the file, while
// FileDescriptor closes the descriptor on every return path. Because the checks use the descriptor
// and not the path, they hold for the very file that is read.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<LeaseFile> readLeaseFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO, which the S_ISREG
    // test below then rejects.
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLeaseFileCap)
        return std::nullopt;

    // One byte past the cap shows a file that grew after fstat.
    LeaseFile file;
    file.bytes.resize(kLeaseFileCap + 1);
    qsizetype filled = 0;
    // One read may return fewer bytes than asked, so only a zero return or a full buffer ends the
    // loop.
    while (filled < file.bytes.size()) {
        const ssize_t got = ::read(fd.get(), file.bytes.data() + filled, static_cast<size_t>(file.bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > kLeaseFileCap)
        return std::nullopt;
    file.bytes.truncate(filled);
    file.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return file;
}

}  // namespace netstat::linux_impl
