// SPDX-License-Identifier: GPL-3.0-or-later
// The queries on Linux: netlink (rtnetlink through libmnl) for links,
// addresses, routes and counters; the DHCP client's own records for lease facts.
#pragma once

#include "netstat/ip_helper.h"

#include <memory>

namespace netstat::linux_impl {

// Answers as IpHelper says, never throwing; besides those codes:
// ERROR_GEN_FAILURE when the kernel cannot be asked or its reply is malformed,
// truncated or interrupted; ERROR_FILE_NOT_FOUND from GetIfEntry for an index
// the kernel does not know. GetIfTable always sorts, whatever sort says.
// GetIfEntry makes one netlink request and reads no file: its speed and
// wireless type are those the last GetIfTable read from sysfs for that link.
// Asked again for the same link with no link notification in between, it asks
// the kernel for the counters alone and keeps the rest from the last answer.
// GetAdaptersInfo orders the chain as orderAdapters (adapter_order.h) says,
// loopback left out. The link-change notifier is the kernel's link multicast
// group on a socket of its own (link_subscriber.h), which GetIfEntry's
// look for link changes shares; -1 where the kernel refuses it.
class LinuxIpHelper : public IpHelper {
public:
    LinuxIpHelper();
    ~LinuxIpHelper() override;
    LinuxIpHelper(const LinuxIpHelper&) = delete;
    LinuxIpHelper& operator=(const LinuxIpHelper&) = delete;

    std::uint32_t GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool sort) override;
    std::uint32_t GetIfEntry(MIB_IFROW& row) override;
    std::uint32_t GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size) override;
    int linkChangeDescriptor() override;
    bool takeLinkChanges() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace netstat::linux_impl
