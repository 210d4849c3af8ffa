// SPDX-License-Identifier: GPL-3.0-or-later
// A connection to a D-Bus message bus (sd-bus), made and used within
// deadlines. sd-bus's own blocking calls can wait far past their timeout on a
// daemon that accepts and never answers, so every step here is asynchronous,
// driven by our poll loop until its deadline: a stopped or stuck bus costs one
// budget, not the caller's life; no thread is left behind, nothing blocks at exit.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sd_bus;
struct sd_bus_message;

namespace netstat::linux_impl::bus {

// The system bus: DBUS_SYSTEM_BUS_ADDRESS where set, else the standard socket.
QString systemBusAddress();

struct MethodCall {
    QString destination;
    QString path;
    QString interface;
    QString member;
    QStringList arguments;  // each one a string ("s")
};

struct MessageUnref {
    void operator()(sd_bus_message* message) const;
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

enum class CallStatus { Reply, Error, TimedOut, Failed };

struct CallResult {
    CallStatus status = CallStatus::Failed;
    MessagePtr message;  // the method return, for Reply
};

class BusConnection {
public:
    // Connects to address (a D-Bus address, as sd-bus reads it), authenticates
    // as this process's user and says Hello, all before deadline; a socket
    // whose backlog is full fails at once. Returns nullopt when any step
    // fails; timedOut tells whether the deadline was what failed it.
    static std::optional<BusConnection> open(const QString& address, QDeadlineTimer deadline, bool& timedOut);

    // Sends call, flagged so that the bus never starts a service to answer it,
    // and waits until deadline for its reply. TimedOut when none came in time;
    // Error for an error reply; Failed when the call could not be made or the
    // connection broke, after which the connection is of no further use.
    CallResult call(const MethodCall& call, QDeadlineTimer deadline);

    BusConnection(BusConnection&& other) noexcept;
    BusConnection& operator=(BusConnection&&) = delete;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    ~BusConnection();

private:
    explicit BusConnection(sd_bus* bus) : bus_(bus) {}

    enum class Wait { Done, TimedOut, Failed };
    // Runs the connection until done() holds or deadline passes.
    template <typename Done>
    Wait runUntil(Done done, QDeadlineTimer deadline);

    sd_bus* bus_ = nullptr;
};

}  // namespace netstat::linux_impl::bus
