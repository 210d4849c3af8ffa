// SPDX-License-Identifier: GPL-3.0-or-later
// Walking rtnetlink reply datagrams safely: framing, sequence, port, errors,
// and attributes that must fill their message exactly.
#pragma once

#include "netlink_socket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

struct nlattr;
struct nlmsghdr;

namespace netstat::linux_impl {

// What every parser keeps beside its results: the kernel's error, if any.
struct ReplyContext {
    int kernelError = 0;  // errno value of an NLMSG_ERROR or a failed dump's NLMSG_DONE
};

// Handles one data message; answers false when it is malformed or unexpected.
using MessageHandler = std::function<bool(const nlmsghdr* message)>;

// Runs handle over every data message of one datagram. Answers Failed when the
// messages do not fill the datagram exactly, a message is from another port or
// sequence, a dump was interrupted, an error message is short, or handle
// answers false; Refused (with context.kernelError set) on a kernel error; Done
// at NLMSG_DONE or a zero acknowledgement; More otherwise. Never reads outside
// datagram.
ReplyStatus runDatagram(std::span<const std::uint8_t> datagram, std::uint32_t seq,
                        std::uint32_t portid, ReplyContext& context, const MessageHandler& handle);

// Calls visit for every attribute after the message's fixed header of
// headerSize bytes. Answers false when the payload is shorter than the header,
// the attributes do not fill the rest exactly, or visit answers false.
bool forEachAttribute(const nlmsghdr* message, std::size_t headerSize,
                      const std::function<bool(const nlattr*)>& visit);

// The same for the attributes nested inside nest.
bool forEachNested(const nlattr* nest, const std::function<bool(const nlattr*)>& visit);

}  // namespace netstat::linux_impl
