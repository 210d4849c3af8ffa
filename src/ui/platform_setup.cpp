// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_setup.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

void installFontSubstitutes()
{
    // Qt turns to the substitutes when the named family is not installed, in the order listed.
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ Ｐ明朝"),
                               {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP")});
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

}  // namespace ui
