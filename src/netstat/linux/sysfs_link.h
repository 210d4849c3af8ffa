// SPDX-License-Identifier: GPL-3.0-or-later
// What only sysfs tells of a link: its speed and whether it is wireless.
// Read when the table or the adapter list loads, never per tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace netstat::linux_impl {

struct SysfsFacts {
    bool wireless = false;
    std::uint32_t speed = 0;  // bits per second, saturated; 0 when unknown
};

// Reads classNetDir/NAME/speed, /uevent and /phy80211. Never throws: a file that
// is missing, unreadable or garbage leaves its fact at the default, and a name
// that could leave the directory ("", ".", "..", one with '/') reads nothing.
SysfsFacts readSysfsFacts(const std::string& name, const std::string& classNetDir = "/sys/class/net");

// A speed file's text (Mb/s) in bits per second, saturated at 4294967295;
// -1 (no link), other negatives and anything not a whole number give 0.
std::uint32_t speedFromText(std::string_view text);

// Whether a uevent file's text says DEVTYPE=wlan.
bool wirelessFromUevent(std::string_view text);

}  // namespace netstat::linux_impl
