// SPDX-License-Identifier: GPL-3.0-or-later
#include "lease_fields.h"

namespace netstat::linux_impl {

// Digits only: a sign, a blank or empty text gives nullopt. max is checked after each digit, so
// with 255 the text "2560" already fails at its third digit.
std::optional<std::int64_t> parseDecimal(QByteArrayView text, std::int64_t max)
{
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

QString canonicalIpv4(QByteArrayView text)
{
    std::uint8_t bytes[4];
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text, so in "1.2.3.4.5" it is "4.5", which
        // parseDecimal refuses for its dot.
        qsizetype end = i < 3 ? text.indexOf('.', start) : text.size();
        if (end < 0)
            return {};
        const QByteArrayView part = text.sliced(start, end - start);
        // Three digits at most: longer runs of leading zeros are not an address.
        const auto value = part.size() <= 3 ? parseDecimal(part, 255) : std::nullopt;
        if (!value)
            return {};
        bytes[i] = static_cast<std::uint8_t>(*value);
        start = end + 1;
    }
    return ipv4FromBytes(bytes);
}

QString ipv4FromBytes(const std::uint8_t* bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

bool isSafeIfName(const QString& name)
{
    // Linux allows 15 bytes for a name, so the UTF-8 length counts, not the number of characters.
    // "." and ".." would change the directory when put into a path.
    if (name.isEmpty() || name.toUtf8().size() > 15 || name == u"." || name.contains(u".."))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u':' || c.isSpace() || c.unicode() == 0)
            return false;
    }
    return true;
}

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
static std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of that year, March 1 being 0. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
    // doe 135080; 584388 + 135080 - 719468 gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

static bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    static constexpr int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const int monthDays = daysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    // Second 60 admits a leap second; 23:59:60 gives the same result as 00:00:00 of the next day.
    if (day > monthDays || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace netstat::linux_impl
