// SPDX-License-Identifier: GPL-3.0-or-later
// Room for the largest netlink datagram we read, mapped from the kernel and
// never cleared: only the pages a datagram fills are ever written. The
// per-second answer is a few hundred bytes, so the buffer costs the meter a
// page for its whole run, where a zeroed vector would keep all 32 KiB dirty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netstat::linux_impl {

class DatagramBuffer {
public:
    DatagramBuffer() = default;
    ~DatagramBuffer();
    DatagramBuffer(DatagramBuffer&& other) noexcept;
    DatagramBuffer& operator=(DatagramBuffer&& other) noexcept;
    DatagramBuffer(const DatagramBuffer&) = delete;
    DatagramBuffer& operator=(const DatagramBuffer&) = delete;

    // Makes the buffer at least size bytes long (kept from then on); false
    // when the kernel gives no memory, with the buffer as it was.
    bool reserve(std::size_t size);
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace netstat::linux_impl
