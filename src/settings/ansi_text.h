// The system's ANSI code page for config.ini: the character set of the user's
// locale (UTF-8 on most systems, Shift-JIS on a Japanese legacy locale).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace settings {

// The locale's character set name ("UTF-8", "SHIFT_JIS", ...), read once from
// LC_CTYPE of the environment. "UTF-8" for the plain C locale, and wherever Qt
// has no converter for the locale's set. Never fails.
QByteArray ansiCodePage();

// Decodes bytes of the code page. Never fails: a byte sequence that is not
// valid there becomes U+FFFD; a leading byte-order mark is dropped.
QString decodeAnsi(QByteArrayView bytes);

// Encodes text into the code page; nullopt when a character has no form there.
std::optional<QByteArray> encodeAnsi(QStringView text);

}  // namespace settings
