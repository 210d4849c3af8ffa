// SPDX-License-Identifier: GPL-3.0-or-later
#include "position_text.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace settings {

namespace {

// The locale only decides the decimal separator; the rest is the C form, so a
// locale with a Unicode minus sign or grouping cannot change the file's layout.
QString localeDecimalPoint() { return QLocale().decimalPoint(); }

}  // namespace

QString positionToText(float twips)
{
    // -0 would be written as "-0"; a position of zero has no sign.
    const double value = twips == 0.0f ? 0.0 : static_cast<double>(twips);
    QString text = QLocale::c().toString(value, 'g', 7);
    const QString point = localeDecimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

std::optional<float> positionFromText(QStringView text)
{
    QString plain = text.toString();
    const QString point = localeDecimalPoint();
    if (point != QLatin1String("."))
        plain.replace(point, QLatin1String("."));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(plain, &ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace settings
