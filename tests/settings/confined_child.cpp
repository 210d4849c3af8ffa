// SPDX-License-Identifier: GPL-3.0-or-later
#include "confined_child.h"

#include "id_maps.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <grp.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace settingstest {

namespace {

// The exit code tells the parent how to read the text in the pipe. A step whose checks fail still
// exits with 0, and its text carries the failure; 3 means the step was never started.
constexpr int kExitDone = 0;
constexpr int kExitUnavailable = 3;

// Reads errno, so it must run directly after the failed call, before another call can overwrite
// it.
QString lastError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Maps the caller's ids to innerId inside a fresh user namespace.
QString enterUserNamespace(int flags, uid_t outerUid, gid_t outerGid, int innerId)
{
    // unshare refuses CLONE_NEWUSER in a process with several threads; a forked child has just
    // one. A mount namespace asked for in the same call belongs to the new user namespace, which
    // is what permits mounting without outside privilege.
    if (::unshare(CLONE_NEWUSER | flags) != 0)
        return lastError("unshare");
    if (!testsupport::netns::mapIds(innerId, outerUid, outerGid))
        return lastError("id map");
    return {};
}

// Whoever makes a user namespace holds every capability in it; drop them all,
// so only the permission bits decide.
QString dropCapabilities()
{
    // Pid 0 means the calling thread. Version 3 splits the capability sets over two 32-bit halves,
    // hence two zeroed elements.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capset, &header, data) != 0)
        return lastError("capset");
    return {};
}

// Repeats after short writes, then leaves by _exit, so that exit handlers and stdio buffers
// inherited from the parent don't run or flush a second time.
[[noreturn]] void report(int fd, int code, const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n <= 0)
            break;
        sent += n;
    }
    ::_exit(code);
}

[[noreturn]] void runChild(int fd, const std::function<QString()>& enter, const ChildStep& step)
{
    const QString refused = enter();
    if (!refused.isEmpty())
        report(fd, kExitUnavailable, refused);
    try {
        report(fd, kExitDone, step());
    } catch (const std::exception& e) {
        report(fd, kExitDone, QStringLiteral("uncaught exception: ") + QString::fromUtf8(e.what()));
    }
}

qint64 nowMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 345678901 ns give 2345 ms.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Collects what the child says until it closes the pipe or the time is up.
QByteArray readUntilClosed(int fd, int timeoutMs, bool& timedOut)
{
    QByteArray text;
    // The deadline is fixed once, so chatter or signals cannot extend it: with 30000 ms, text
    // arriving after 12000 ms leaves at most 18000 ms for the next poll.
    const qint64 deadline = nowMs() + timeoutMs;
    timedOut = false;
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            return text;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of file, which comes once no process holds the write end any more.
        if (n <= 0)
            return text;
        text.append(chunk, n);
    }
}

ChildReport runConfined(const std::function<QString()>& enter, const ChildStep& step, int timeoutMs)
{
    int fds[2];
    // O_CLOEXEC keeps a program started by the step from holding the write end open and delaying
    // end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {ChildReport::Status::Unavailable, lastError("pipe")};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {ChildReport::Status::Unavailable, lastError("fork")};
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], enter, step);
    }
    ::close(fds[1]);
    bool timedOut = false;
    // Reads before waiting: a child with more text than the pipe can hold would block in write and
    // never exit. The parent's own write end must already be closed, or end of file would never
    // come.
    const QByteArray said = readUntilClosed(fds[0], timeoutMs, timedOut);
    ::close(fds[0]);
    // The child is not reaped yet, so its pid cannot have passed to another process.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the signal case, or the SIGKILL above would be reported as death by signal 9.
    if (timedOut)
        return {ChildReport::Status::Done, QStringLiteral("the step did not end within %1 ms").arg(timeoutMs)};
    if (WIFSIGNALED(status))
        return {ChildReport::Status::Done, QStringLiteral("the step died by signal %1").arg(WTERMSIG(status))};
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kExitUnavailable)
        return {ChildReport::Status::Unavailable, QString::fromUtf8(said)};
    if (code != kExitDone)
        return {ChildReport::Status::Done, QStringLiteral("the step exited with %1").arg(code)};
    return {ChildReport::Status::Done, QString::fromUtf8(said)};
}

}  // namespace

ChildReport runAsUnprivilegedUser(const ChildStep& step, int timeoutMs)
{
    // Taken before the fork, because inside a new user namespace the ids read as the overflow id
    // until they are mapped.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const auto enter = [uid, gid]() -> QString {
        // Any id but 0 will do: the files stay ours, only without privilege.
        QString refused = enterUserNamespace(0, uid, gid, 1000);
        return refused.isEmpty() ? dropCapabilities() : refused;
    };
    return runConfined(enter, step, timeoutMs);
}

ChildReport runAsUser(uid_t uid, gid_t gid, const ChildStep& step, int timeoutMs)
{
    const auto enter = [uid, gid]() -> QString {
        if (uid == ::geteuid() && gid == ::getegid())
            return {};  // already that user: nothing to change, no privilege needed
        // Groups, then gid, then uid: the first two need the privilege that giving up uid 0 takes
        // away. Setting real, effective and saved ids together leaves no way back.
        if (::setgroups(0, nullptr) != 0)
            return lastError("setgroups");
        if (::setresgid(gid, gid, gid) != 0)
            return lastError("setresgid");
        // Leaving uid 0 drops every capability as well.
        if (::setresuid(uid, uid, uid) != 0)
            return lastError("setresuid");
        return {};
    };
    return runConfined(enter, step, timeoutMs);
}

ChildReport runOnTinyTmpfs(const QString& mountPoint, int sizeKiB, const ChildStep& step, int timeoutMs)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const QByteArray target = QFile::encodeName(mountPoint);
    const auto enter = [uid, gid, target, sizeKiB]() -> QString {
        QString refused = enterUserNamespace(CLONE_NEWNS, uid, gid, 0);
        if (!refused.isEmpty())
            return refused;
        // Keep the mount from showing in the namespace we came from.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return lastError("make mounts private");
        // A sizeKiB of 64 gives "size=64k".
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k";
        // Mounting needs the namespace's capabilities, so they are dropped only afterwards.
        if (::mount("velkaro-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            return lastError("mount tmpfs");
        // The tmpfs is ours (namespace root owns it); without capabilities its
        // permission bits bind, so a folder in it can be made read-only.
        return dropCapabilities();
    };
    return runConfined(enter, step, timeoutMs);
}

}  // namespace settingstest
