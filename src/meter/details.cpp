// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/details.h"

#include "netstat/byte_to_str.h"

#include <algorithm>

namespace meter {

// Turns one adapter record into the nine texts of the detail boxes. adapterDetails checks the
// index, then fills the array by position: the hardware address through PhysAddrToStr, six address
// strings through ByteToStr, and the lease times through leaseText. The array carries no labels,
// so a text's position alone says which box it belongs to.
QString PhysAddrToStr(const std::uint8_t (&bytes)[netstat::MAX_ADAPTER_ADDRESS_LENGTH], const std::uint32_t& count)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const std::uint32_t shown = std::min<std::uint32_t>(count, netstat::MAX_ADAPTER_ADDRESS_LENGTH);
    QString text;
    // Three characters a byte covers two digits and a dash: 6 bytes reserve 18 and use 17.
    text.reserve(static_cast<qsizetype>(shown) * 3);
    for (std::uint32_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += u'-';
        // High half first: 0x2C gives "2", then "C".
        text += QChar(kHex[bytes[i] >> 4]);
        text += QChar(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<std::array<QString, netstat::kDetailBoxes>>
adapterDetails(const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, int index, const QLocale& locale)
{
    if (index < 0 || static_cast<std::size_t>(index) >= adaptInfo.size())
        return std::nullopt;
    const netstat::IP_ADAPTER_INFO& a = adaptInfo[static_cast<std::size_t>(index)];
    std::array<QString, netstat::kDetailBoxes> boxes;
    boxes[0] = PhysAddrToStr(a.Address, a.AddressLength);
    boxes[1] = netstat::ByteToStr(a.IpAddressList.IpAddress.String);
    boxes[2] = netstat::ByteToStr(a.IpAddressList.IpMask.String);
    boxes[3] = netstat::ByteToStr(a.GatewayList.IpAddress.String);
    boxes[4] = netstat::ByteToStr(a.DhcpServer.IpAddress.String);
    boxes[5] = netstat::ByteToStr(a.PrimaryWinsServer.IpAddress.String);
    boxes[6] = netstat::ByteToStr(a.SecondaryWinsServer.IpAddress.String);
    // Without an address or without DHCP there is no lease to show; a lease
    // without an end shows when it was obtained and no expiry.
    if (boxes[1] != u"0.0.0.0" && a.DhcpEnabled != 0) {
        boxes[7] = leaseText(a.LeaseObtained, locale);
        if (a.LeaseExpires != netstat::kLeaseNeverExpires)
            boxes[8] = leaseText(a.LeaseExpires, locale);
    }
    return boxes;
}

}  // namespace meter
