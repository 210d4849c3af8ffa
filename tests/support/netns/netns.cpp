// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns.h"

#include "id_maps.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace testsupport::netns {

namespace {

// The outcome of enterPrivateNetwork() for the whole process. The reason starts out filled, so
// that a test skipping without that call still says why.
bool entered = false;
bool privateSysfs = false;
QString reason = QStringLiteral("enterPrivateNetwork() was not called");

QString errnoText(const char* what, int error)
{
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// Opens the network namespace of pid for setns, or returns -1. A peer that never started has pid
// -1, and /proc/-1/ns/net does not exist, so callers only need to check the descriptor.
int openNetns(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/ns/net";
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

// The limit applies to starting and to finishing separately, so a call can take about twice
// timeoutMs, plus the second granted after a kill.
CommandResult runWith(QProcess& process, const QString& program, const QStringList& args, int timeoutMs)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(timeoutMs))
        return {false, program + QStringLiteral(": could not start: ") + process.errorString()};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {false, program + QStringLiteral(": timed out")};
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The exit code means nothing after a crash, so the exit status is checked first.
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output};
}

}  // namespace

void enterPrivateNetwork()
{
    if (entered)
        return;
    // Read before unshare: in a new user namespace without maps these calls return the overflow
    // id, which mapIds() could not use as the outer id.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) == 0) {
        // Inside a fresh user namespace we are nobody until the maps say otherwise.
        if (!mapIds(0, uid, gid)) {
            reason = errnoText("writing the user namespace's id maps", errno);
            return;
        }
    } else {
        // Saved before the second unshare can overwrite errno, so the reason reports the first
        // attempt even when both fail.
        const int error = errno;
        // Root in a container may be refused user namespaces but allowed the rest.
        if (uid != 0 || ::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
            reason = errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNET)", error)
                     + QStringLiteral(" (unprivileged user namespaces disabled?)");
            return;
        }
    }
    // Set before the mounts, so a refused sysfs only makes sysfsIsPrivate() false and leaves the
    // namespace available.
    entered = true;
    reason.clear();
    // Mounts stay in our namespace; then a fresh sysfs shows our links.
    privateSysfs = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                   && ::mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

bool available() { return entered; }

QString unavailableReason() { return reason; }

bool sysfsIsPrivate() { return privateSysfs; }

CommandResult run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    return runWith(process, program, args, timeoutMs);
}

CommandResult ip(const QStringList& args) { return run(QStringLiteral("ip"), args); }

unsigned linkIndex(const QString& name)
{
    // sysfs may not be ours; ask the kernel through ip instead.
    const CommandResult result = ip({QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"),
                                     QStringLiteral("dev"), name});
    if (!result.ok)
        return 0;
    // The output starts like "7: v0@if6: ...", and the part before the first colon becomes 7. Text
    // that is no number gives 0, the same as a missing link.
    return result.output.section(QLatin1Char(':'), 0, 0).trimmed().toUInt();
}

// Forks a child that moves into a new network namespace and then only waits, which keeps that
// namespace alive. The ready pipe brings back one byte, 'y' or 'n'; nothing is written to the hold
// pipe, whose closing is the signal to end. Every failure leaves pid_ at -1.
PeerNamespace::PeerNamespace()
{
    int ready[2];
    int hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t parent = getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent may have threads.
        ::close(ready[0]);
        ::close(hold[1]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; a changed parent pid
        // reveals one that died before it.
        if (getppid() != parent)
            ::_exit(1);
        const char status = ::unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &status, 1);
        char byte;
        // Blocks until the write end of hold is closed, when read returns 0; an interrupting
        // signal just repeats the read.
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    // Stored before the fork result is checked, so the destructor closes it even when there is no
    // child.
    holdFd_ = hold[1];
    if (child < 0) {
        ::close(ready[0]);
        return;
    }
    pid_ = child;
    pollfd wait{ready[0], POLLIN, 0};
    char status = 'n';
    // With this process's copy of ready[1] closed, a child that dies early shows up as end of
    // file: read returns 0 and the wait ends before the five seconds are over.
    const bool answered = ::poll(&wait, 1, 5000) == 1 && ::read(ready[0], &status, 1) == 1;
    ::close(ready[0]);
    if (!answered || status != 'y') {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

PeerNamespace::~PeerNamespace()
{
    if (holdFd_ >= 0)
        ::close(holdFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

CommandResult PeerNamespace::run(const QString& program, const QStringList& args, int timeoutMs) const
{
    const int target = openNetns(pid_);
    if (target < 0)
        return {false, QStringLiteral("the peer namespace is gone")};
    QProcess process;
    // Runs in the forked child before exec, so this process stays in its own namespace.
    // Close-on-exec has not yet closed target there. Exit code 127 makes the result not ok instead
    // of running program in the wrong namespace.
    process.setChildProcessModifier([target] {
        if (::setns(target, CLONE_NEWNET) != 0)
            ::_exit(127);
    });
    CommandResult result = runWith(process, program, args, timeoutMs);
    ::close(target);
    return result;
}

CommandResult PeerNamespace::ip(const QStringList& args) const { return run(QStringLiteral("ip"), args); }

bool PeerNamespace::callInside(const std::function<void()>& work) const
{
    const int target = openNetns(pid_);
    // Taken from thread-self because setns moves only the calling thread, whose own namespace is
    // the one to return to.
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const bool entered = target >= 0 && home >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (entered) {
        work();
        // Staying in the peer would silently turn every later query around.
        if (::setns(home, CLONE_NEWNET) != 0)
            std::abort();
    }
    if (target >= 0)
        ::close(target);
    if (home >= 0)
        ::close(home);
    return entered;
}

int PeerNamespace::socketInside(int domain, int type) const
{
    // Stays -1 both when the peer cannot be entered and when socket() fails.
    int made = -1;
    callInside([&] { made = ::socket(domain, type | SOCK_CLOEXEC, 0); });
    return made;
}

}  // namespace testsupport::netns
