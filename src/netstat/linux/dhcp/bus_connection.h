// SPDX-License-Identifier: GPL-3.0-or-later
// A connection to a D-Bus message bus over its Unix socket, made and used
// within deadlines. Nothing here waits past the time it is given, so a bus
// daemon that accepts but never answers (stopped, or stuck) costs one budget,
// not the caller's life: no thread is left behind and nothing blocks at exit.
#pragma once

#include "bus_message.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <optional>

namespace netstat::linux_impl::bus {

// The system bus: DBUS_SYSTEM_BUS_ADDRESS where set, else the standard socket.
QString systemBusAddress();

enum class CallStatus { Reply, Error, TimedOut, Failed };

struct CallResult {
    CallStatus status = CallStatus::Failed;
    Message message;  // the method return or error, for Reply and Error
};

class BusConnection {
public:
    // Connects to the first unix:path= or unix:abstract= entry of address,
    // authenticates as this process's user (EXTERNAL) and says Hello, all
    // before deadline. Returns nullopt when any step fails; timedOut tells
    // whether the deadline was what failed it.
    static std::optional<BusConnection> open(const QString& address, QDeadlineTimer deadline, bool& timedOut);

    // Sends call (its serial is assigned here) and waits until deadline for
    // the reply to it, passing over signals and other traffic. TimedOut when
    // none came in time; Failed when the connection broke or a message was
    // garbled, after which the connection is of no further use.
    CallResult call(MethodCall call, QDeadlineTimer deadline);

    BusConnection(BusConnection&& other) noexcept;
    BusConnection& operator=(BusConnection&&) = delete;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    ~BusConnection();

private:
    explicit BusConnection(int fd) : fd_(fd) {}

    enum class Io { Done, TimedOut, Failed };
    Io sendAll(QByteArrayView bytes, QDeadlineTimer deadline);
    Io receiveMore(QDeadlineTimer deadline);
    Io readAuthLine(QByteArray& line, QDeadlineTimer deadline);

    int fd_ = -1;
    std::uint32_t lastSerial_ = 0;
    QByteArray inbox_;
};

}  // namespace netstat::linux_impl::bus
