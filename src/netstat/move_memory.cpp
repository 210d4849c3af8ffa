// SPDX-License-Identifier: GPL-3.0-or-later
#include "move_memory.h"

#include "failure.h"

#include <cstring>

namespace netstat {

// Checks both ranges before touching memory, then copies with memmove, so source and destination
// may overlap.
void RtlMoveMemory(void* dest, std::size_t destSize, const void* src, std::size_t srcSize,
                   std::size_t srcOffset, std::size_t length)
{
    // srcOffset is checked first, so the subtraction cannot wrap below zero.
    if (length > destSize || srcOffset > srcSize || length > srcSize - srcOffset)
        throw Failure(Failure::Kind::OutOfBounds, "memory copy outside its buffer");
    if (length != 0)
        std::memmove(dest, static_cast<const unsigned char*>(src) + srcOffset, length);
}

}  // namespace netstat
