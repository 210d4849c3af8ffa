// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_list.h"

#include "byte_to_str.h"
#include "failure.h"
#include "move_memory.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace netstat {

namespace {

// Follows the Next offsets from the first record, checking each one before
// anything is read through it.
void walkChain(const std::vector<std::uint8_t>& buffer, std::vector<IP_ADAPTER_INFO>& adaptInfo)
{
    std::unordered_set<std::uint32_t> seen{0};
    std::uint32_t p = adaptInfo.front().Next;
    while (p != 0) {
        if (!seen.insert(p).second)
            throw Failure(Failure::Kind::OutOfBounds, "the adapter chain loops");
        // The size test comes first because the subtraction is unsigned: an offset of 100 in a
        // 90-byte buffer would wrap to a huge remainder and pass the room check.
        if (p >= buffer.size() || buffer.size() - p < sizeof(IP_ADAPTER_INFO))
            throw Failure(Failure::Kind::OutOfBounds, "an adapter link leaves the buffer");
        // Throws once 32768 records, indices 0 to 32767, are held and another link follows.
        if (adaptInfo.size() > static_cast<std::size_t>(kMaxAdapterIndex))
            throw Failure(Failure::Kind::Overflow, "too many adapters");
        IP_ADAPTER_INFO& record = adaptInfo.emplace_back();
        RtlMoveMemory(&record, sizeof record, buffer.data(), buffer.size(), p, sizeof record);
        p = record.Next;
    }
}

}  // namespace

void GetAdaptInfo(IpHelper& ipHelper, std::vector<IP_ADAPTER_INFO>& adaptInfo,
                  AdapterListView& view, QString& ifName)
{
    // The zero record gives early returns their defined result and gives the later copy a front
    // element to fill.
    adaptInfo.assign(1, IP_ADAPTER_INFO{});
    std::vector<std::uint8_t> buffer(1);
    std::uint32_t size = 0;
    view.clearEntries();
    for (int box = 0; box < kDetailBoxes; ++box)
        view.setDetailText(box, QString());

    // Passing size 0 asks for the needed length, so ERROR_BUFFER_OVERFLOW is the answer that lets
    // the load go on; even NO_ERROR ends it here.
    const std::uint32_t first = ipHelper.GetAdaptersInfo(buffer.data(), size);
    if (first != ERROR_BUFFER_OVERFLOW) {
        if (first == ERROR_NOT_SUPPORTED || first == ERROR_INVALID_PARAMETER || first == ERROR_NO_DATA)
            view.reportRefusal(first);
        return;
    }

    // At least one byte is kept, so the buffer is never empty even if the reported size is 0.
    buffer.assign(std::max<std::uint32_t>(size, 1), 0);
    if (ipHelper.GetAdaptersInfo(buffer.data(), size) != NO_ERROR)
        return;

    RtlMoveMemory(&adaptInfo.front(), sizeof(IP_ADAPTER_INFO), buffer.data(), buffer.size(), 0,
                  sizeof(IP_ADAPTER_INFO));
    walkChain(buffer, adaptInfo);

    // The limit is tested after the append, so 32767 records list normally, while a 32768th is
    // appended and then throws before anything is selected.
    for (std::size_t j = 0; j < adaptInfo.size(); ++j) {
        view.appendEntry(ByteToStr(adaptInfo[j].Description));
        // The list index is a 16-bit counter too: stepping past 32767 overflows.
        if (j == static_cast<std::size_t>(kMaxAdapterIndex))
            throw Failure(Failure::Kind::Overflow, "too many adapters");
    }
    view.selectEntry(0);
    ifName = view.currentText();
}

}  // namespace netstat
