// SPDX-License-Identifier: GPL-3.0-or-later
// The system's ANSI code page: the character set of the user's locale, and the
// one conversion of byte texts to and from it, through iconv.
//
// Byte texts of the records and of config.ini are in this code page; on most
// systems it is UTF-8, on a Japanese legacy locale Shift-JIS. Neither function
// throws: a caller says itself what a failed conversion means to it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <string>

namespace netstat {

// The locale's character set name as iconv knows it ("UTF-8", "SHIFT_JIS", ...),
// read once from LC_CTYPE of the environment. The one fallback: "UTF-8" where
// the locale cannot be made, where it is the plain C locale (ASCII, of which
// UTF-8 is the superset), and where iconv cannot convert the locale's set both
// ways. Never fails.
std::string systemCodePage();

// Decodes bytes of the named code page, NUL bytes kept as NUL characters. A byte
// sequence that is not valid there becomes U+FFFD, never a failure; a leading
// byte-order mark is dropped. nullopt when iconv cannot convert from the code
// page (a name it does not know, or no descriptor to be had).
std::optional<QString> decodeCodePage(const char* bytes, std::size_t length, const std::string& codePage);

// Encodes text into the named code page. nullopt when a character has no form
// there (an unpaired surrogate included) or iconv cannot convert to the code page.
std::optional<QByteArray> encodeCodePage(QStringView text, const std::string& codePage);

}  // namespace netstat
