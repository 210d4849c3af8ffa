// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's queries: the one place the program gets its IpHelper from.
#pragma once

#include "ip_helper.h"

#include <memory>

namespace netstat {

// The IpHelper of the platform the build chose (VELKARO_PLATFORM); each backend
// folder (linux/, unsupported/) defines it. Throws std::bad_alloc only; a
// backend that cannot reach its system still answers, with error codes.
std::unique_ptr<IpHelper> makeIpHelper();

}  // namespace netstat
