// SPDX-License-Identifier: GPL-3.0-or-later
#include "datagram_buffer.h"

#include <sys/mman.h>

#include <utility>

namespace netstat::linux_impl {

DatagramBuffer::~DatagramBuffer()
{
    if (data_)
        munmap(data_, size_);
}

DatagramBuffer::DatagramBuffer(DatagramBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

DatagramBuffer& DatagramBuffer::operator=(DatagramBuffer&& other) noexcept
{
    if (this != &other) {
        if (data_)
            munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool DatagramBuffer::reserve(std::size_t size)
{
    if (size <= size_)
        return true;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    if (data_)
        munmap(data_, size_);
    data_ = static_cast<std::uint8_t*>(mapped);
    size_ = size;
    return true;
}

}  // namespace netstat::linux_impl
