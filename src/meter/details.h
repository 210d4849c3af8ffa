// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter details step: the nine detail texts of the selected adapter.
#pragma once

#include "netstat/adapter_list.h"
#include "netstat/records.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace meter {

// Hexadecimal pairs joined by "-", upper case: 00-0C-29-AB-CD-EF. A count
// above the 8 bytes of the field writes the 8 bytes it holds. Never fails.
QString PhysAddrToStr(const std::uint8_t (&bytes)[netstat::MAX_ADAPTER_ADDRESS_LENGTH], const std::uint32_t& count);

// 1970-01-01 00:00:00 UTC plus seconds, as "yyyy/mm/dd hh:nn:ss" with the
// locale's date and time separators, with no time-zone shift. The separators
// are those between the first two fields of the locale's short date and time
// formats ("." for de_DE's "dd.MM.yy"), "/" and ":" where a format has none
// (the C locale's "d MMM yyyy"). Never fails.
QString leaseText(std::int32_t seconds, const QLocale& locale);

// The nine texts for adaptInfo[index]; the lease boxes are empty without an
// address or without DHCP, and the expiry box is empty for a LeaseExpires of
// netstat::kLeaseNeverExpires. Nothing when the index is -1 or outside
// adaptInfo (no box is then written). Throws netstat::Failure(Conversion) as
// ByteToStr does, when the code page is unknown.
std::optional<std::array<QString, netstat::kDetailBoxes>>
adapterDetails(const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, int index, const QLocale& locale);

}  // namespace meter
