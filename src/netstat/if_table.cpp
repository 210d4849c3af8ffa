// SPDX-License-Identifier: GPL-3.0-or-later
#include "if_table.h"

#include "failure.h"
#include "move_memory.h"

#include <cstdint>
#include <vector>

namespace netstat {

void GetIfTableInfo(IpHelper& ipHelper, std::vector<MIB_IFROW>& ifRows)
{
    std::vector<std::uint8_t> buffer(1);
    std::uint32_t size = 0;
    if (ipHelper.GetIfTable(buffer.data(), size, true) == NO_ERROR)
        return;
    // Whatever the answer, it stands for "too small" with the need in size.
    if (size == 0)
        throw Failure(Failure::Kind::NoBuffer, "the interface table reported no size");

    buffer.assign(size, 0);
    if (ipHelper.GetIfTable(buffer.data(), size, true) != NO_ERROR)
        return;

    std::int32_t count = 0;
    RtlMoveMemory(&count, sizeof count, buffer.data(), buffer.size(), 0, sizeof count);
    if (count <= 0)
        return;

    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(MIB_IFROW);
    // A count the buffer cannot hold is refused before anything is allocated.
    if (bytes > buffer.size() - MIB_IFTABLE_ROWS_OFFSET)
        throw Failure(Failure::Kind::OutOfBounds, "the interface table is shorter than its count");
    std::vector<MIB_IFROW> rows(static_cast<std::size_t>(count));
    // Copy into a fresh array first: a short buffer must not cost the old rows.
    RtlMoveMemory(rows.data(), bytes, buffer.data(), buffer.size(), MIB_IFTABLE_ROWS_OFFSET, bytes);
    ifRows = std::move(rows);
}

}  // namespace netstat
