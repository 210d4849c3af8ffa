#include "ansi_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>

namespace settings {

namespace {

QByteArray readCodePage()
{
    // newlocale leaves the process locale alone, so Qt's own settings stay.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return "UTF-8";
    QByteArray name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // The C locale reports ANSI_X3.4-1968; UTF-8 is its superset, as Qt assumes.
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || !QStringDecoder(name.constData()).isValid())
        return "UTF-8";
    return name;
}

}  // namespace

QByteArray ansiCodePage()
{
    static const QByteArray name = readCodePage();
    return name;
}

QString decodeAnsi(QByteArrayView bytes)
{
    QStringDecoder decoder(ansiCodePage().constData());
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeAnsi(QStringView text)
{
    QStringEncoder encoder(ansiCodePage().constData());
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

}  // namespace settings
