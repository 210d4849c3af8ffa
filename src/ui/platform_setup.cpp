// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_setup.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

PlatformChoice choosePlatform(const QByteArray& qpaPlatform)
{
    const QByteArray name = qpaPlatform.trimmed();
    // The test is on the prefix, so "wayland-egl" or "wayland;xcb" becomes plain "xcb", while a
    // value that begins with "xcb" is kept whole, options included. An unset variable arrives from
    // main as an empty array and takes this branch too.
    if (name.isEmpty() || name.startsWith("wayland") || name.startsWith("xcb"))
        return {name.startsWith("xcb") ? name : QByteArrayLiteral("xcb"), true};
    // For a platform such as offscreen, main skips both the display test and the instance
    // selection.
    return {name, false};
}

QByteArray noDisplayMessage(const QByteArray& display, const QByteArray& waylandDisplay)
{
    const QString shown = display.isEmpty() ? QStringLiteral(u"(DISPLAY が設定されていません)")
                                            : QString::fromLocal8Bit(display);
    // On a Wayland session the user is in a desktop session already: what is
    // missing is the X server inside it.
    const QString advice = display.isEmpty() && !waylandDisplay.isEmpty()
        ? QStringLiteral(u"Wayland のセッションで動かすには XWayland が必要です。"
                         u"XWayland を有効にしてから起動してください。\n")
        : QStringLiteral(u"デスクトップのセッションの中で起動してください。\n");
    // Back to the locale's encoding, because main writes these bytes to stderr as they are.
    return (QStringLiteral(u"Velkaro: X ディスプレイに接続できません: %1\n").arg(shown) + advice).toLocal8Bit();
}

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
