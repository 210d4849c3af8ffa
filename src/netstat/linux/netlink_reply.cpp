// SPDX-License-Identifier: GPL-3.0-or-later
#include "netlink_reply.h"

#include <libmnl/libmnl.h>
#include <linux/netlink.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace netstat::linux_impl {

namespace {

// Checks that messages fill a datagram exactly before libmnl walks it, then turns libmnl's
// callback result into a ReplyStatus. runDatagram passes this state through libmnl's void pointer,
// so data messages reach the caller's handler while the control callbacks record kernel errors
// beside it. Both a malformed message and a kernel error end the run with MNL_CB_ERROR; refused
// tells them apart. Handlers read attributes through forEachAttribute and forEachNested, which
// share one strict walk.
struct RunState {
    ReplyContext* context;
    const MessageHandler* handle;
    bool refused = false;
};

// A kernel error is a negative errno; anything else crafted still maps to one.
int errnoFrom(int code)
{
    // Negating the smallest int would overflow, so it gets a fixed errno.
    if (code == std::numeric_limits<int>::min())
        return EINVAL;
    return code < 0 ? -code : code;
}

int onData(const nlmsghdr* message, void* data)
{
    auto* state = static_cast<RunState*>(data);
    // A false answer ends the run with refused still unset, so runDatagram reports Failed.
    return (*state->handle)(message) ? MNL_CB_OK : MNL_CB_ERROR;
}

int onError(const nlmsghdr* message, void* data)
{
    auto* state = static_cast<RunState*>(data);
    // Too short for an nlmsgerr is malformed, not a refusal, so refused stays false.
    if (mnl_nlmsg_get_payload_len(message) < sizeof(nlmsgerr))
        return MNL_CB_ERROR;
    nlmsgerr error;
    std::memcpy(&error, mnl_nlmsg_get_payload(message), sizeof error);
    // Code 0 is an acknowledgement and completes the reply.
    if (error.error == 0)
        return MNL_CB_STOP;
    state->refused = true;
    state->context->kernelError = errnoFrom(error.error);
    return MNL_CB_ERROR;
}

int onDone(const nlmsghdr* message, void* data)
{
    auto* state = static_cast<RunState*>(data);
    // A dump that failed part way says so in DONE's payload.
    int result = 0;
    // A DONE without this payload leaves result at 0 and counts as success.
    if (mnl_nlmsg_get_payload_len(message) >= sizeof result)
        std::memcpy(&result, mnl_nlmsg_get_payload(message), sizeof result);
    if (result < 0) {
        state->refused = true;
        state->context->kernelError = errnoFrom(result);
        return MNL_CB_ERROR;
    }
    return MNL_CB_STOP;
}

int onNoop(const nlmsghdr*, void*) { return MNL_CB_OK; }

// OVERRUN means messages were lost: the dump cannot be trusted.
int onOverrun(const nlmsghdr*, void*) { return MNL_CB_ERROR; }

// Our own walk, not mnl_nlmsg_ok's: that one casts the length to int, so a
// length past 2 GiB would pass as negative and send the parser off the end.
bool framedExactly(std::span<const std::uint8_t> datagram)
{
    std::size_t at = 0;
    while (datagram.size() - at >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, datagram.data() + at, sizeof header);
        // A length of 0 would keep the walk in place for ever, and one past the remaining bytes
        // would leave the datagram.
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > datagram.size() - at)
            return false;
        // A 17-byte message moves at by 20. If it is the last one, at passes the end, and the test
        // below returns before size - at can wrap.
        at += MNL_ALIGN(static_cast<std::size_t>(header.nlmsg_len));
        if (at >= datagram.size())
            return true;  // the last message may lack its alignment padding
    }
    // Bytes still left here are too few for a header, so the datagram is rejected.
    return at == datagram.size();
}

bool walkAttributes(const void* start, int length, const std::function<bool(const nlattr*)>& visit)
{
    auto* attribute = static_cast<const nlattr*>(start);
    while (mnl_attr_ok(attribute, length)) {
        if (!visit(attribute))
            return false;
        length -= static_cast<int>(MNL_ALIGN(attribute->nla_len));
        attribute = mnl_attr_next(attribute);
    }
    // The last attribute may lack its padding: 5 bytes left holding a 5-byte attribute give 5 - 8
    // = -3, which passes. A positive rest means stray bytes or a broken attribute.
    return length <= 0 && length > -static_cast<int>(MNL_ALIGNTO);
}

}  // namespace

ReplyStatus runDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                        std::uint32_t portid, ReplyContext& context, const MessageHandler& handle)
{
    // The upper bound keeps every length inside the datagram within int, which walkAttributes
    // counts in.
    if (datagram.empty() || datagram.size() > 0x7fffffffU)
        return ReplyStatus::Failed;
    // Headers are read in place, so a caller's unaligned bytes are copied first.
    std::vector<std::uint32_t> aligned;
    if (reinterpret_cast<std::uintptr_t>(datagram.data()) % alignof(nlmsghdr) != 0) {
        // Whole 32-bit words give the alignment nlmsghdr needs; 17 bytes take (17 + 3) / 4 = 5
        // words. The span keeps the true size, so the filler is not parsed.
        aligned.resize((datagram.size() + 3) / 4);
        std::memcpy(aligned.data(), datagram.data(), datagram.size());
        datagram = std::span(reinterpret_cast<const std::uint8_t*>(aligned.data()), datagram.size());
    }
    if (!framedExactly(datagram))
        return ReplyStatus::Failed;

    RunState state{&context, &handle};
    mnl_cb_t control[NLMSG_MIN_TYPE] = {};
    control[NLMSG_NOOP] = onNoop;
    control[NLMSG_ERROR] = onError;
    control[NLMSG_DONE] = onDone;
    control[NLMSG_OVERRUN] = onOverrun;
    const int result = mnl_cb_run2(datagram.data(), datagram.size(), seq, portid, onData, &state,
                                   control, NLMSG_MIN_TYPE);
    if (result == MNL_CB_STOP)
        return ReplyStatus::Done;
    if (result == MNL_CB_OK)
        return ReplyStatus::More;
    return state.refused ? ReplyStatus::Refused : ReplyStatus::Failed;
}

bool forEachAttribute(const nlmsghdr* message, std::size_t headerSize,
                      const std::function<bool(const nlattr*)>& visit)
{
    const std::size_t payload = mnl_nlmsg_get_payload_len(message);
    const std::size_t header = MNL_ALIGN(headerSize);
    if (payload < headerSize)
        return false;
    // A message that ends with its fixed header has no attributes and is sound. Returning here
    // also keeps payload - header from wrapping.
    if (payload <= header)
        return true;
    return walkAttributes(mnl_nlmsg_get_payload_offset(message, headerSize),
                          static_cast<int>(payload - header), visit);
}

bool forEachNested(const nlattr* nest, const std::function<bool(const nlattr*)>& visit)
{
    return walkAttributes(mnl_attr_get_payload(nest),
                          static_cast<int>(mnl_attr_get_payload_len(nest)), visit);
}

}  // namespace netstat::linux_impl
