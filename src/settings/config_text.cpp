// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_text.h"

#include "position_text.h"

#include "netstat/code_page.h"

#include <QStringView>

#include <cmath>

namespace settings {

namespace {

[[noreturn]] void failAtLine(int line, const QString& message)
{
    throw SettingsError(message.toStdString(), line);
}

float readPosition(QStringView value, int line)
{
    const std::optional<float> twips = positionFromText(value);
    if (!twips)
        failAtLine(line, QStringLiteral(u"設定ファイルの %1 行目の位置「%2」は単精度の数値として読めません")
                             .arg(line)
                             .arg(value));
    return *twips;
}

void applyLine(QStringView line, int lineNo, SettingsTarget& target)
{
    if (line.isEmpty())
        failAtLine(lineNo, QStringLiteral(u"設定ファイルの %1 行目が空です").arg(lineNo));
    // Field 0 is the key, field 1 the value; any further fields are ignored.
    const qsizetype firstEq = line.indexOf(QLatin1Char('='));
    const QStringView key = firstEq < 0 ? line : line.left(firstEq);
    const bool known = key == u"sendUnit" || key == u"getUnit" || key == u"WindowX" || key == u"WindowY";
    if (!known)
        return;
    if (firstEq < 0)
        failAtLine(lineNo, QStringLiteral(u"設定ファイルの %1 行目「%2」に「=」がありません").arg(lineNo).arg(key));
    const qsizetype secondEq = line.indexOf(QLatin1Char('='), firstEq + 1);
    const QStringView value =
        line.mid(firstEq + 1, secondEq < 0 ? -1 : secondEq - firstEq - 1);

    if (key == u"sendUnit")
        target.setSendUnit(value.toString());
    else if (key == u"getUnit")
        target.setGetUnit(value.toString());
    else if (key == u"WindowX")
        target.setWindowX(readPosition(value, lineNo));
    else
        target.setWindowY(readPosition(value, lineNo));
}

QString codePageName() { return QString::fromStdString(netstat::systemCodePage()); }

QByteArray encodeValue(const QString& value)
{
    std::optional<QByteArray> bytes = netstat::encodeCodePage(value, netstat::systemCodePage());
    if (!bytes)
        throw SettingsError(
            QStringLiteral(u"「%1」は文字コード %2 で書けません").arg(value, codePageName()).toStdString());
    return *bytes;
}

// The file's text in the system's code page; a byte-order mark that an editor
// may have written before the first line is dropped.
QString decodeFile(QByteArrayView bytes)
{
    std::optional<QString> text = netstat::decodeCodePage(
        bytes.data(), static_cast<std::size_t>(bytes.size()), netstat::systemCodePage());
    if (!text)
        throw SettingsError(
            QStringLiteral(u"設定ファイルを文字コード %1 から読めません").arg(codePageName()).toStdString());
    return *text;
}

QByteArray encodePosition(float twips)
{
    if (!std::isfinite(twips))
        throw SettingsError(QStringLiteral(u"ウィンドウの位置が数値ではありません").toStdString());
    // The locale's decimal separator need not be ASCII.
    return encodeValue(positionToText(twips));
}

bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

}  // namespace

void applyConfigText(QByteArrayView bytes, SettingsTarget& target)
{
    const QString text = decodeFile(bytes);
    QStringView all(text);
    // Empty lines at the very end only end the file (an editor's final line
    // end, or one too many): they are the run of line ends there.
    while (!all.isEmpty() && isLineEnd(all.back()))
        all.chop(1);
    qsizetype pos = 0;
    int lineNo = 0;
    while (pos < all.size()) {
        qsizetype end = pos;
        while (end < all.size() && !isLineEnd(all[end]))
            ++end;
        applyLine(all.mid(pos, end - pos), ++lineNo, target);
        // A line ends at CR LF, at CR, and at LF alone (as Linux editors write).
        pos = end;
        if (pos < all.size() && all[pos] == QLatin1Char('\r') && pos + 1 < all.size() && all[pos + 1] == QLatin1Char('\n'))
            ++pos;
        ++pos;
    }
}

QByteArray configText(const SavedSettings& settings)
{
    const QByteArray crlf = "\r\n";
    return "sendUnit=" + encodeValue(settings.sendUnit) + crlf + "getUnit=" +
           encodeValue(settings.getUnit) + crlf + "WindowX=" + encodePosition(settings.windowX) +
           crlf + "WindowY=" + encodePosition(settings.windowY);
}

}  // namespace settings
