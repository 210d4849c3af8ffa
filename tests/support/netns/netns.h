// SPDX-License-Identifier: GPL-3.0-or-later
// Private network namespaces for tests of the Linux layer: the test process
// moves into its own user, network and mount namespace, where it may make veth
// links, addresses and routes without touching the machine's; a PeerNamespace
// is a second network namespace to move a link's far end into.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

namespace testsupport::netns {

// Moves the process into a new user (where one is needed or allowed), network
// and mount namespace, and mounts a fresh sysfs there so /sys/class/net shows
// this namespace's links. Call it first in main(), while the process has a
// single thread (VELKARO_NETNS_TEST_MAIN does). Never throws; available() and
// unavailableReason() tell the outcome.
void enterPrivateNetwork();

bool available();
// Why available() is false, for VELKARO_SKIP (skip_or_fail.h).
QString unavailableReason();
// Whether /sys/class/net follows the private namespace (false in containers
// that do not allow a fresh sysfs; its files then describe other links).
bool sysfsIsPrivate();

struct CommandResult {
    bool ok = false;  // started, ended by itself within the time, exit code 0
    QString output;   // standard output and error together
};

// Runs program with args in this process's namespaces; kills it after timeoutMs.
CommandResult run(const QString& program, const QStringList& args, int timeoutMs = 10000);
// `ip args`.
CommandResult ip(const QStringList& args);
// The interface index of the link called name here, or 0 when there is none.
unsigned linkIndex(const QString& name);

// A forked child holding a network namespace of its own, nested in ours.
// Ends with the object (killed and reaped), and with the test process.
class PeerNamespace {
public:
    PeerNamespace();
    ~PeerNamespace();
    PeerNamespace(const PeerNamespace&) = delete;
    PeerNamespace& operator=(const PeerNamespace&) = delete;

    bool isRunning() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    QString pidText() const { return QString::number(pid_); }

    // Runs program inside the peer's network namespace.
    CommandResult run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;
    CommandResult ip(const QStringList& args) const;
    // A socket made inside the peer's namespace (it stays there), or -1.
    int socketInside(int domain, int type) const;
    // Calls work with this thread in the peer's network namespace, so that the
    // sockets it opens belong there; answers false when it could not enter.
    bool callInside(const std::function<void()>& work) const;

private:
    pid_t pid_ = -1;
    int holdFd_ = -1;  // closing it lets the child end
};

// A command's words, as the ip tool takes them ("link add v0 type veth").
inline QStringList words(const QString& text) { return text.split(QLatin1Char(' ')); }

}  // namespace testsupport::netns

// In a QtTest function: fails it with the command's output when the command failed.
#define RUN_OK(command)                                                          \
    do {                                                                         \
        const testsupport::netns::CommandResult result_ = (command);             \
        QVERIFY2(result_.ok, qPrintable(result_.output));                        \
    } while (false)

// main() for a QtTest without widgets that runs in the private namespaces.
#define VELKARO_NETNS_TEST_MAIN(TestObject)                 \
    int main(int argc, char** argv)                         \
    {                                                       \
        testsupport::netns::enterPrivateNetwork();          \
        QCoreApplication app(argc, argv);                   \
        QTEST_SET_MAIN_SOURCE_PATH                          \
        TestObject tc;                                      \
        return QTest::qExec(&tc, argc, argv);               \
    }
