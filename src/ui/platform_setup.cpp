#include "platform_setup.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

namespace ui {

PlatformChoice choosePlatform(const QByteArray& qpaPlatform)
{
    const QByteArray name = qpaPlatform.trimmed();
    if (name.isEmpty() || name.startsWith("wayland") || name.startsWith("xcb"))
        return {name.startsWith("xcb") ? name : QByteArrayLiteral("xcb"), true};
    return {name, false};
}

bool xDisplayAnswers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

QByteArray noDisplayMessage(const QByteArray& display)
{
    const QString shown = display.isEmpty() ? QStringLiteral(u"(DISPLAY が設定されていません)")
                                            : QString::fromLocal8Bit(display);
    return QStringLiteral(u"Velkaro: X ディスプレイに接続できません: %1\n"
                          u"デスクトップのセッションの中で起動してください。\n")
        .arg(shown)
        .toLocal8Bit();
}

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ Ｐ明朝"),
                               {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP")});
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(QStringLiteral(u"ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

}  // namespace ui
