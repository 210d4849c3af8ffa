// SPDX-License-Identifier: GPL-3.0-or-later
// leaseText and the locale's date and time separators.
#include "meter/details.h"

#include <QDateTime>

namespace meter {

namespace {

bool isNoise(QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; }

// The separator between the first two fields of a locale's pattern: "." in
// de_DE's "dd.MM.yy", ":" in "HH:mm". Spaces and direction marks around it are
// dropped ("yy. M. d." gives "."); a pattern whose first fields are joined by
// nothing, by spaces alone or by quoted text gives the fallback.
QString separatorIn(const QString& pattern, QStringView fieldLetters, const QString& fallback)
{
    qsizetype i = 0;
    while (i < pattern.size() && !fieldLetters.contains(pattern[i])) {
        if (pattern[i] == u'\'')
            return fallback;
        ++i;
    }
    if (i == pattern.size())
        return fallback;
    const QChar field = pattern[i];
    while (i < pattern.size() && pattern[i] == field)
        ++i;
    QString separator;
    for (; i < pattern.size() && !fieldLetters.contains(pattern[i]); ++i) {
        if (pattern[i] == u'\'' || pattern[i].isLetter())
            return fallback;
        if (!isNoise(pattern[i]))
            separator += pattern[i];
    }
    return separator.isEmpty() || i == pattern.size() ? fallback : separator;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

}  // namespace

QString leaseText(std::int32_t seconds, const QLocale& locale)
{
    // The locale's short formats carry its separators; the C locale's short
    // date ("d MMM yyyy") has none, so "/" and ":" stand in where one is missing.
    const QString date = separatorIn(locale.dateFormat(QLocale::ShortFormat), u"dMy", QStringLiteral("/"));
    const QString time = separatorIn(locale.timeFormat(QLocale::ShortFormat), u"Hhms", QStringLiteral(":"));
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QDate d = at.date();
    const QTime t = at.time();
    return QString::number(d.year()) + date + twoDigits(d.month()) + date + twoDigits(d.day()) + u' '
           + twoDigits(t.hour()) + time + twoDigits(t.minute()) + time + twoDigits(t.second());
}

}  // namespace meter
