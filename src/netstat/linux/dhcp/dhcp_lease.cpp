#include "dhcp_lease.h"

namespace netstat::linux_impl {

// Until the sources are read, nothing is known beyond netlink.
std::optional<DhcpLease> findDhcpLease(int, const QString&) { return std::nullopt; }

}  // namespace netstat::linux_impl
