#include "byte_to_str.h"

namespace netstat {

QString ByteToStr(const char* field, std::size_t size, const std::string& codePage)
{
    QString text = decodeCodePage(field, size, codePage);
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
