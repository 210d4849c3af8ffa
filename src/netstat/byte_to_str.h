// SPDX-License-Identifier: GPL-3.0-or-later
// ByteToStr: a fixed-size byte text field of a record to text.
#pragma once

#include "code_page.h"

#include <QString>

#include <cstddef>
#include <string>

namespace netstat {

// Converts the whole field from the code page and returns the characters
// before the first NUL. A field without any NUL gives its whole converted text,
// so one odd record cannot stop every caller. Throws Failure(Conversion) only
// when iconv cannot convert from the code page (decodeCodePage's nullopt),
// which for the system's code page happens only when no descriptor can be had.
QString ByteToStr(const char* field, std::size_t size, const std::string& codePage);
QString ByteToStr(const char* field, std::size_t size);

template <std::size_t N>
QString ByteToStr(const char (&field)[N])
{
    return ByteToStr(field, N);
}

}  // namespace netstat
