// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_connection.h"

#include <systemd/sd-bus.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace netstat::linux_impl::bus {

namespace {

// The longest single wait; the loop then looks at the deadline again.
constexpr int kMaxWaitMs = 60'000;

struct Pending {
    MessagePtr reply;
    bool done = false;
};

int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto* pending = static_cast<Pending*>(userdata);
    pending->reply.reset(sd_bus_message_ref(reply));
    pending->done = true;
    return 0;
}

// Only the address entries of Unix sockets: sd-bus would also run a program
// (unixexec:) or open a network connection, neither of which is ours to do.
QByteArray unixEntries(const QString& address)
{
    QStringList kept;
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts))
        if (entry.startsWith(u"unix:"))
            kept << entry;
    return kept.join(u';').toUtf8();
}

// How long sd-bus may sleep before its own next timer (a call's timeout).
int busWaitMs(sd_bus* bus)
{
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX)
        return kMaxWaitMs;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    if (until <= nowUs)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, kMaxWaitMs));
}

}  // namespace

void MessageUnref::operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }

QString systemBusAddress()
{
    const char* fromEnvironment = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable set to the empty string counts as unset.
    if (fromEnvironment && *fromEnvironment)
        return QString::fromUtf8(fromEnvironment);
    return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
}

BusConnection::BusConnection(BusConnection&& other) noexcept : bus_(other.bus_) { other.bus_ = nullptr; }

BusConnection::~BusConnection()
{
    // Closed without a flush: a flush would wait for a daemon that may never read.
    if (bus_)
        sd_bus_close_unref(bus_);
}

template <typename Done>
BusConnection::Wait BusConnection::runUntil(Done done, QDeadlineTimer deadline)
{
    for (;;) {
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0)
            return Wait::Failed;
        if (done())
            return Wait::Done;
        if (processed > 0)
            continue;  // more may be queued: process until it says there is nothing
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return Wait::TimedOut;
        const int fd = sd_bus_get_fd(bus_);
        const int events = sd_bus_get_events(bus_);
        if (fd < 0 || events < 0)
            return Wait::Failed;
        const int budgetMs = left < 0 ? kMaxWaitMs : static_cast<int>(std::min<qint64>(left, kMaxWaitMs));
        pollfd entry{fd, static_cast<short>(events), 0};
        if (::poll(&entry, 1, std::min(budgetMs, busWaitMs(bus_))) < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

std::optional<BusConnection> BusConnection::open(const QString& address, QDeadlineTimer deadline, bool& timedOut)
{
    timedOut = false;
    const QByteArray entries = unixEntries(address);
    sd_bus* raw = nullptr;
    if (entries.isEmpty() || sd_bus_new(&raw) < 0)
        return std::nullopt;
    BusConnection bus(raw);
    // No file descriptors are passed to us: a reply to our questions needs none.
    if (sd_bus_set_address(raw, entries.constData()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_negotiate_fds(raw, 0) < 0 || sd_bus_start(raw) < 0)
        return std::nullopt;
    const Wait wait = bus.runUntil([raw] { return sd_bus_is_ready(raw) > 0; }, deadline);
    timedOut = wait == Wait::TimedOut;
    if (wait != Wait::Done)
        return std::nullopt;
    return bus;
}

CallResult BusConnection::call(const MethodCall& call, QDeadlineTimer deadline)
{
    sd_bus_message* raw = nullptr;
    // A question sd-bus refuses to write (a path or name that is none) is ours alone.
    if (sd_bus_message_new_method_call(bus_, &raw, call.destination.toUtf8().constData(),
                                       call.path.toUtf8().constData(), call.interface.toUtf8().constData(),
                                       call.member.toUtf8().constData()) < 0)
        return {CallStatus::Error, {}};
    const MessagePtr request(raw);
    for (const QString& argument : call.arguments)
        if (sd_bus_message_append_basic(raw, 's', argument.toUtf8().constData()) < 0)
            return {CallStatus::Error, {}};
    if (sd_bus_message_set_auto_start(raw, 0) < 0)
        return {CallStatus::Failed, {}};
    const qint64 left = deadline.remainingTime();
    if (left == 0)
        return {CallStatus::TimedOut, {}};
    Pending pending;
    sd_bus_slot* slot = nullptr;
    const std::uint64_t timeoutUs = left < 0 ? 0 : static_cast<std::uint64_t>(left) * 1000;
    if (sd_bus_call_async(bus_, &slot, raw, onReply, &pending, timeoutUs) < 0)
        return {CallStatus::Failed, {}};
    const Wait wait = runUntil([&pending] { return pending.done; }, deadline);
    sd_bus_slot_unref(slot);  // a reply that comes later finds no one waiting
    if (wait != Wait::Done)
        return {wait == Wait::TimedOut ? CallStatus::TimedOut : CallStatus::Failed, {}};
    const sd_bus_error* error = sd_bus_message_get_error(pending.reply.get());
    if (!error)
        return {CallStatus::Reply, std::move(pending.reply)};
    // sd-bus answers NoReply itself when a call timed out or the connection ended.
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY))
        return {sd_bus_is_open(bus_) > 0 ? CallStatus::TimedOut : CallStatus::Failed, {}};
    return {CallStatus::Error, {}};
}

}  // namespace netstat::linux_impl::bus
