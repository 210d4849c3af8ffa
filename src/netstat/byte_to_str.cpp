// SPDX-License-Identifier: GPL-3.0-or-later
#include "byte_to_str.h"

#include "failure.h"

namespace netstat {

// Decodes the whole field before cutting at the first NUL, so bytes behind the terminator are
// converted too and then dropped; the shorter overload supplies the system's code page.
QString ByteToStr(const char* field, std::size_t size, const std::string& codePage)
{
    std::optional<QString> decoded = decodeCodePage(field, size, codePage);
    if (!decoded)
        throw Failure(Failure::Kind::Conversion, "cannot convert from code page " + codePage);
    QString text = std::move(*decoded);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QString ByteToStr(const char* field, std::size_t size)
{
    return ByteToStr(field, size, systemCodePage());
}

}  // namespace netstat
