// SPDX-License-Identifier: GPL-3.0-or-later
#include "netstat/make_ip_helper.h"

#include "linux_ip_helper.h"

namespace netstat {

// Gives the caller sole ownership of a fresh helper that answers through netlink.
std::unique_ptr<IpHelper> makeIpHelper() { return std::make_unique<linux_impl::LinuxIpHelper>(); }

}  // namespace netstat
