// SPDX-License-Identifier: GPL-3.0-or-later
#include "sysfs_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <optional>

namespace netstat::linux_impl {

namespace {

// sysfs attributes are a page at most; a uevent file is far below that.
constexpr std::size_t readCap = 4096;

// Makes a single read, so anything past readCap bytes is cut off. O_NOFOLLOW makes the open fail
// when the last path component is a symbolic link. An empty file gives an empty string, not
// nullopt.
std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string text(readCap, '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// Holds when the name is exactly one path component, so that joining it to the class directory
// stays inside that directory.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::uint32_t speedFromText(std::string_view text)
{
    text = trimmed(text);
    constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    std::int64_t megabits = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabits);
    // from_chars stops at the first character that does not fit, so "100x" ends early and gives 0.
    // A number too large is still consumed whole and reaches the range check below.
    if (text.empty() || end != text.data() + text.size())
        return 0;
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? 0 : static_cast<std::uint32_t>(most);
    if (error != std::errc{} || megabits <= 0)
        return 0;
    // Compared before multiplying, so the product cannot overflow: the limit is 4294 Mb/s. 2500
    // gives 2500000000, while 10000 saturates to 4294967295.
    if (static_cast<std::uint64_t>(megabits) > most / 1'000'000)
        return static_cast<std::uint32_t>(most);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(megabits) * 1'000'000);
}

bool wirelessFromUevent(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The whole line must match, so a longer value that merely starts with wlan does not
        // count.
        if (trimmed(text.substr(start, end - start)) == "DEVTYPE=wlan")
            return true;
        start = end + 1;
    }
    return false;
}

SysfsFacts readSysfsFacts(const std::string& name, const std::string& classNetDir)
{
    SysfsFacts facts;
    if (!isPlainName(name))
        return facts;
    const std::string dir = classNetDir + '/' + name;
    if (const auto speed = readSmallFile(dir + "/speed"))
        facts.speed = speedFromText(*speed);
    struct stat entry;
    if (const auto uevent = readSmallFile(dir + "/uevent"))
        facts.wireless = wirelessFromUevent(*uevent);
    // Second sign of a wireless link, tried when uevent is unreadable or does not say wlan. Only
    // the entry's existence matters; what stat fills in is not used.
    if (!facts.wireless && ::stat((dir + "/phy80211").c_str(), &entry) == 0)
        facts.wireless = true;
    return facts;
}

}  // namespace netstat::linux_impl
