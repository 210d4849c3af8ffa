// SPDX-License-Identifier: GPL-3.0-or-later
#include "code_page.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

namespace netstat {

namespace {

// Owns one iconv descriptor; iconv_t is not copyable state.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (valid())
            iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Texts travel between Qt and iconv as UTF-16 in the machine's byte order.
constexpr const char* kUtf16 = "UTF-16LE";
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "kUtf16 names the host's byte order");

bool isUtf8(const std::string& codePage)
{
    return codePage == "UTF-8" || codePage == "utf-8" || codePage == "UTF8" || codePage == "utf8";
}

bool convertibleBothWays(const std::string& codePage)
{
    return IconvHandle(kUtf16, codePage.c_str()).valid() && IconvHandle(codePage.c_str(), kUtf16).valid();
}

std::string readCodePage()
{
    // newlocale leaves the process locale alone, so Qt's own settings stay.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return "UTF-8";
    std::string name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // The plain C locale reports ANSI_X3.4-1968.
    if (name.empty() || name == "ANSI_X3.4-1968" || !convertibleBothWays(name))
        return "UTF-8";
    return name;
}

QString fromUtf16Bytes(const std::vector<char>& out, const char* end)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()), (end - out.data()) / 2);
}

}  // namespace

std::string systemCodePage()
{
    static const std::string name = readCodePage();
    return name;
}

std::optional<QString> decodeCodePage(const char* bytes, std::size_t length, const std::string& codePage)
{
    // The common case needs no descriptor: Qt decodes UTF-8 the same way, and
    // drops a leading byte-order mark too.
    if (isUtf8(codePage))
        return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    IconvHandle cd(kUtf16, codePage.c_str());
    if (!cd.valid())
        return std::nullopt;

    // No byte decodes to more than two UTF-16 units, so the output never runs out.
    std::vector<char> out(length * 4 + 8);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    QString text;
    while (inLeft > 0) {
        const std::size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return std::nullopt;
        // Keep what decoded so far, mark the bad byte and go on after it.
        text += fromUtf16Bytes(out, outPtr);
        text += QChar(QChar::ReplacementCharacter);
        outPtr = out.data();
        outLeft = out.size();
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    text += fromUtf16Bytes(out, outPtr);
    if (text.startsWith(QChar(QChar::ByteOrderMark)))
        text.remove(0, 1);
    return text;
}

std::optional<QByteArray> encodeCodePage(QStringView text, const std::string& codePage)
{
    IconvHandle cd(codePage.c_str(), kUtf16);
    if (!cd.valid())
        return std::nullopt;

    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    std::size_t inLeft = static_cast<std::size_t>(text.size()) * 2;
    QByteArray bytes;
    std::vector<char> out(inLeft * 2 + 16);
    // A null input last: a stateful code page writes its closing shift then.
    for (bool flushed = false; !flushed;) {
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        const bool flushing = inLeft == 0;
        const std::size_t r = flushing ? iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft)
                                       : iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        bytes.append(out.data(), outPtr - out.data());
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
            return std::nullopt;  // EILSEQ: no form there; EINVAL: an unpaired surrogate at the end
        flushed = flushing && r != static_cast<std::size_t>(-1);
    }
    return bytes;
}

}  // namespace netstat
