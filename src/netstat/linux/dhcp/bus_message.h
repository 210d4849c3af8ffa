// SPDX-License-Identifier: GPL-3.0-or-later
// The D-Bus wire format, as far as asking a service for properties needs it:
// method calls with string arguments out, replies and their values in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace netstat::linux_impl::bus {

// Messages larger than this are not replies to our questions.
inline constexpr std::size_t kMaxMessageSize = 1024 * 1024;

struct MethodCall {
    QString destination;
    QString path;
    QString interface;
    QString member;
    QStringList arguments;  // each one a string ("s")
    std::uint32_t serial = 1;  // not 0
};

// The bytes of call, little-endian, flagged so that the bus never starts a
// service to answer it. Never fails.
QByteArray encodeMethodCall(const MethodCall& call);

// The length of the whole message that bytes begin with, read from its fixed
// header: 0 while fewer than 16 bytes are there to tell; nullopt when the
// header is not a D-Bus message (endianness, version) or the message would be
// larger than kMaxMessageSize.
std::optional<std::size_t> messageLength(QByteArrayView bytes);

enum class MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

struct Message {
    MessageType type = MessageType::Signal;
    bool bigEndian = false;
    std::uint32_t replySerial = 0;  // 0 when the message answers nothing
    QString errorName;              // of an Error
    QByteArray signature;           // of the body
    QByteArray body;
};

// One whole message (bytes exactly as long as messageLength says). Returns
// nullopt for a malformed header: a field of the wrong type, a length or
// offset outside the message, a type code that is none of the four.
std::optional<Message> decodeMessage(QByteArrayView bytes);

// The first value of message's body: strings, object paths and signatures as
// QString; the integer types, booleans and doubles as themselves; a variant
// as the value it holds; an array of string-keyed dictionary entries as a
// QVariantMap. Values of other shapes (other arrays, structures) are checked
// and skipped: they give an invalid QVariant. Returns nullopt when the body is
// empty or does not hold what its signature says (lengths, padding, booleans,
// the NUL that ends a string, nesting deeper than D-Bus allows).
std::optional<QVariant> firstValue(const Message& message);

}  // namespace netstat::linux_impl::bus
