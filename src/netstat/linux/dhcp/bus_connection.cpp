// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace netstat::linux_impl::bus {

namespace {

// An authentication line longer than this is not one the protocol sends.
constexpr qsizetype kMaxAuthLine = 512;

// Names the bus daemon itself; open uses it as both destination and interface of Hello.
const QString kBusService = QStringLiteral("org.freedesktop.DBus");

// The value of a D-Bus address entry, with its %XX escapes undone.
QByteArray unescaped(QByteArrayView value) { return QByteArray::fromPercentEncoding(value.toByteArray()); }

// The socket address of the first entry of address that we can connect to.
std::optional<sockaddr_un> socketAddressOf(const QString& address, socklen_t& length)
{
    // Entries are alternatives in order of preference. For "tcp:host=a;unix:path=/run/b" the first
    // is passed over and the second is returned; open tries only the one returned.
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (!entry.startsWith(u"unix:"))
            continue;
        for (const QString& pair : entry.mid(5).split(u',', Qt::SkipEmptyParts)) {
            const bool abstract = pair.startsWith(u"abstract=");
            if (!abstract && !pair.startsWith(u"path="))
                continue;
            const QByteArray name = unescaped(pair.section(u'=', 1).toUtf8());
            sockaddr_un socketAddress{};
            socketAddress.sun_family = AF_UNIX;
            // An abstract name starts after a leading zero byte, which the zeroed structure
            // already supplies.
            const std::size_t offset = abstract ? 1 : 0;
            // Leaves room for the leading or closing zero byte. A name that does not fit ends this
            // entry only, and the search goes on with the next.
            if (name.isEmpty() || name.contains('\0') ||
                static_cast<std::size_t>(name.size()) + offset >= sizeof socketAddress.sun_path)
                break;
            std::memcpy(socketAddress.sun_path + offset, name.constData(), static_cast<std::size_t>(name.size()));
            // The length tells the kernel where an abstract name ends, so no terminator may be
            // counted there. Path "/run/a" gives 2 + 0 + 6 + 1 = 9; abstract "abc" gives 2 + 1 + 3
            // = 6.
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
            return socketAddress;
        }
    }
    return std::nullopt;
}

// Waits until fd is ready for events or deadline passes; false on timeout or error.
bool waitFor(int fd, short events, QDeadlineTimer deadline, bool& timedOut)
{
    for (;;) {
        // Is -1 for a deadline that never expires, which poll also takes as no limit, and 0 once
        // it has passed. A passed deadline thus fails without looking at the socket.
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            timedOut = true;
            return false;
        }
        pollfd entry{fd, events, 0};
        // Waits in slices of at most a minute so the value fits an int; when a slice runs out or a
        // signal interrupts, the loop works out the remaining time afresh.
        const int ready = ::poll(&entry, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, 60'000)));
        // A hangup counts as ready, so that the following recv can still fetch buffered bytes and
        // then see the end of the stream.
        if (ready > 0)
            return (entry.revents & events) != 0 || (entry.revents & POLLHUP) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

QString systemBusAddress()
{
    const char* fromEnvironment = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable set to the empty string counts as unset.
    if (fromEnvironment && *fromEnvironment)
        return QString::fromUtf8(fromEnvironment);
    return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
}

BusConnection::BusConnection(BusConnection&& other) noexcept
    : fd_(other.fd_), lastSerial_(other.lastSerial_), inbox_(std::move(other.inbox_))
{
    // Gives up ownership, or the destructor of the moved-from object would close the socket that
    // the new one uses. open depends on this when it returns its local connection.
    other.fd_ = -1;
}

BusConnection::~BusConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

BusConnection::Io BusConnection::sendAll(QByteArrayView bytes, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // peer into an error; otherwise SIGPIPE could end the process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            bool timedOut = false;
            if (waitFor(fd_, POLLOUT, deadline, timedOut))
                continue;
            return timedOut ? Io::TimedOut : Io::Failed;
        }
        return Io::Failed;
    }
    return Io::Done;
}

// Appends at most one recv's worth to inbox_. Done does not promise new bytes, as the socket may
// turn out to have none, so callers look at inbox_ again and loop.
BusConnection::Io BusConnection::receiveMore(QDeadlineTimer deadline)
{
    bool timedOut = false;
    if (!waitFor(fd_, POLLIN, deadline, timedOut))
        return timedOut ? Io::TimedOut : Io::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Io::Done;
        // Zero means the peer closed the stream, which is a failure here because callers ask only
        // when they still need bytes.
        if (n <= 0)
            return Io::Failed;
        inbox_.append(buffer, n);
        // Caps what a peer can make us hold: one message of the largest size plus one buffer.
        return static_cast<std::size_t>(inbox_.size()) > kMaxMessageSize + sizeof buffer ? Io::Failed : Io::Done;
    }
}

BusConnection::Io BusConnection::readAuthLine(QByteArray& line, QDeadlineTimer deadline)
{
    for (;;) {
        const qsizetype end = inbox_.indexOf("\r\n");
        if (end >= 0) {
            line = inbox_.left(end);
            // Removes the line and its CR LF only; bytes that came after them stay for the next
            // reader.
            inbox_.remove(0, end + 2);
            return Io::Done;
        }
        if (inbox_.size() > kMaxAuthLine)
            return Io::Failed;
        if (const Io io = receiveMore(deadline); io != Io::Done)
            return io;
    }
}

std::optional<BusConnection> BusConnection::open(const QString& address, QDeadlineTimer deadline, bool& timedOut)
{
    timedOut = false;
    socklen_t length = 0;
    const auto socketAddress = socketAddressOf(address, length);
    if (!socketAddress)
        return std::nullopt;
    // Non-blocking, so that waiting happens in poll, under the deadline, and not in send or recv.
    BusConnection bus(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (bus.fd_ < 0)
        return std::nullopt;
    // A Unix socket connects at once or not at all (EAGAIN: its backlog is full).
    if (::connect(bus.fd_, reinterpret_cast<const sockaddr*>(&*socketAddress), length) != 0 &&
        (errno != EINPROGRESS || !waitFor(bus.fd_, POLLOUT, deadline, timedOut)))
        return std::nullopt;

    // EXTERNAL wants the decimal user id with each digit in hex: 1000 becomes 31303030.
    const QByteArray uid = QByteArray::number(::getuid()).toHex();
    QByteArray line;
    auto failed = [&timedOut](Io io) {
        timedOut = io == Io::TimedOut;
        return io != Io::Done;
    };
    // The protocol requires one zero byte before the first command. It is built with an explicit
    // length because a C string would end at it.
    if (failed(bus.sendAll(QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline)) ||
        failed(bus.readAuthLine(line, deadline)) || !line.startsWith("OK "))
        return std::nullopt;
    // The daemon sends no answer to BEGIN; from here on both sides exchange binary messages.
    if (failed(bus.sendAll("BEGIN\r\n", deadline)))
        return std::nullopt;
    // Hello must be the first call, since the bus accepts no other message from a client before
    // it.
    const CallResult hello = bus.call({kBusService, QStringLiteral("/org/freedesktop/DBus"), kBusService,
                                       QStringLiteral("Hello"), {}}, deadline);
    timedOut = hello.status == CallStatus::TimedOut;
    if (hello.status != CallStatus::Reply)
        return std::nullopt;
    return bus;
}

CallResult BusConnection::call(MethodCall call, QDeadlineTimer deadline)
{
    // Counting up first makes the first serial 1; D-Bus forbids 0.
    call.serial = ++lastSerial_;
    const auto status = [](Io io) { return io == Io::TimedOut ? CallStatus::TimedOut : CallStatus::Failed; };
    if (const Io io = sendAll(encodeMethodCall(call), deadline); io != Io::Done)
        return {status(io), {}};
    for (;;) {
        const auto length = messageLength(inbox_);
        if (!length)
            return {CallStatus::Failed, {}};
        // 0 means the fixed header is not complete yet; otherwise the message is known to be
        // longer than what has arrived.
        if (*length == 0 || static_cast<std::size_t>(inbox_.size()) < *length) {
            if (const Io io = receiveMore(deadline); io != Io::Done)
                return {status(io), {}};
            continue;
        }
        // Decoded before its bytes are removed, because the view points into inbox_.
        auto message = decodeMessage(QByteArrayView(inbox_).first(static_cast<qsizetype>(*length)));
        inbox_.remove(0, static_cast<qsizetype>(*length));
        if (!message)
            return {CallStatus::Failed, {}};
        const bool answer = message->type == MessageType::MethodReturn || message->type == MessageType::Error;
        // Anything else is dropped, including a late answer to an earlier call that timed out,
        // whose serial differs.
        if (answer && message->replySerial == call.serial)
            return {message->type == MessageType::Error ? CallStatus::Error : CallStatus::Reply, *message};
    }
}

}  // namespace netstat::linux_impl::bus
