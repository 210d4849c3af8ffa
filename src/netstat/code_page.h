// The system's ANSI code page: the character set of the user's locale.
//
// Byte texts of the records and of config.ini are in this code page; on most
// systems it is UTF-8, on a Japanese legacy locale Shift-JIS.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace netstat {

// The locale's character set name as iconv knows it ("UTF-8", "SHIFT_JIS", ...).
// Reads LC_CTYPE from the environment once; "UTF-8" where that gives nothing.
std::string systemCodePage();

// Decodes bytes of the named code page into text, NUL bytes kept as NUL
// characters. Throws Failure(Conversion) when iconv does not know the code page;
// a byte sequence that is not valid in it becomes U+FFFD, never a failure.
QString decodeCodePage(const char* bytes, std::size_t length, const std::string& codePage);

}  // namespace netstat
