#include "code_page.h"

#include "failure.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <mutex>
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

std::string readCodePage()
{
    // newlocale leaves the process locale alone, so Qt's own settings stay.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return "UTF-8";
    std::string name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // The plain C locale reports ANSI_X3.4-1968; treat it as UTF-8, which is
    // its superset and what Qt assumes there too.
    if (name.empty() || name == "ANSI_X3.4-1968")
        return "UTF-8";
    return name;
}

}  // namespace

std::string systemCodePage()
{
    static const std::string name = readCodePage();
    return name;
}

QString decodeCodePage(const char* bytes, std::size_t length, const std::string& codePage)
{
    // The common case needs no descriptor: Qt decodes UTF-8 the same way.
    if (codePage == "UTF-8" || codePage == "utf-8" || codePage == "UTF8")
        return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    IconvHandle cd("UTF-16LE", codePage.c_str());
    if (!cd.valid())
        throw Failure(Failure::Kind::Conversion, "unknown code page: " + codePage);

    std::vector<char> out(length * 4 + 8);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    QString text;
    while (inLeft > 0) {
        std::size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Keep what decoded so far, mark the bad byte and go on after it.
            text += QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                                       (outPtr - out.data()) / 2);
            text += QChar(QChar::ReplacementCharacter);
            outPtr = out.data();
            outLeft = out.size();
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        throw Failure(Failure::Kind::Conversion, "code page conversion failed");
    }
    text += QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                               (outPtr - out.data()) / 2);
    return text;
}

}  // namespace netstat
