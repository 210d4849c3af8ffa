// SPDX-License-Identifier: GPL-3.0-or-later
// RtlMoveMemory, bounds-checked: a plain copy that refuses to leave either buffer.
#pragma once

#include <cstddef>

namespace netstat {

// Copies length bytes from src + srcOffset into dest. Throws
// Failure(OutOfBounds) when the source range leaves [src, src + srcSize) or the
// length exceeds destSize; nothing is copied then.
void RtlMoveMemory(void* dest, std::size_t destSize, const void* src, std::size_t srcSize,
                   std::size_t srcOffset, std::size_t length);

}  // namespace netstat
