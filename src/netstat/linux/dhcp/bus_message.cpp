// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_message.h"

#include <QVariantMap>

#include <cstring>

namespace netstat::linux_impl::bus {

namespace {

// D-Bus allows 32 levels of arrays and 32 of structures; variants count too.
constexpr int kMaxDepth = 64;
// Tells the bus not to launch the destination service, so a call to one that is not running gets
// an error.
constexpr std::uint8_t kNoAutoStart = 0x2;
// Four single bytes, the body length, the serial and the length of the field array, 16 bytes in
// all.
constexpr std::size_t kFixedHeader = 16;

// Header field codes of the D-Bus protocol. decodeMessage checks the type of each of them but
// keeps only the reply serial, error name and signature.
enum FieldCode : std::uint8_t {
    kPath = 1, kInterface = 2, kMember = 3, kErrorName = 4, kReplySerial = 5,
    kDestination = 6, kSender = 7, kSignature = 8, kUnixFds = 9,
};

// For numbers and booleans this is also their width, which readValue relies on. Bytes, signatures
// and variants fall to the default of 1.
std::size_t alignmentOf(char type)
{
    switch (type) {
    case 'n': case 'q':
        return 2;
    case 'b': case 'i': case 'u': case 'h': case 's': case 'o': case 'a':
        return 4;
    case 'x': case 't': case 'd': case '(': case '{':
        return 8;
    default:
        return 1;
    }
}

// strchr also finds the terminating zero, so that character has to be excluded separately.
bool isBasic(char type) { return std::strchr("ybnqiuxtdhsog", type) != nullptr && type != '\0'; }

// Builds little-endian D-Bus data. Alignment counts from the start of its own buffer, so header
// and body can use separate writers as long as the header is padded to a multiple of 8.
class Writer {
public:
    void align(std::size_t n)
    {
        while (bytes_.size() % static_cast<qsizetype>(n) != 0)
            bytes_.append('\0');
    }
    void byte(std::uint8_t b) { bytes_.append(static_cast<char>(b)); }
    void u32(std::uint32_t v)
    {
        align(4);
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length counts UTF-8 bytes without the closing zero: "Hi" becomes 2, 0, 0, 0, 'H', 'i',
    // 0.
    void string(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        u32(static_cast<std::uint32_t>(utf8.size()));
        bytes_ += utf8;
        byte(0);
    }
    // The length is a single byte, so text must not exceed 255 bytes.
    void signature(QByteArrayView text)
    {
        byte(static_cast<std::uint8_t>(text.size()));
        bytes_ += text;
        byte(0);
    }
    // Writes one structure of a code and a variant. The path field, first in the header, has its
    // code at offset 16, signature length, 'o' and zero at 17 to 19, and the string length already
    // aligned at 20.
    void field(FieldCode code, char type, const QString& value)
    {
        align(8);
        byte(code);
        signature(QByteArrayView(&type, 1));
        if (type == 'g')
            signature(value.toLatin1());
        else
            string(value);
    }
    QByteArray& bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads values from a message, bounds-checked; offsets count from the
// message's start (or the body's, which is 8-aligned), as alignment does.
class Reader {
public:
    // start must not lie past the end of data. The other methods keep pos_ within the data, so
    // size() - pos_ cannot underflow.
    Reader(QByteArrayView data, bool bigEndian, std::size_t start = 0)
        : data_(data), big_(bigEndian), pos_(start) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return static_cast<std::size_t>(data_.size()); }

    bool align(std::size_t n)
    {
        // At position 13 with n 8 the padding is 3; at 16 the outer remainder turns 8 into 0.
        // Padding bytes must be zero, as D-Bus demands.
        const std::size_t pad = (n - pos_ % n) % n;
        if (pad > size() - pos_)
            return false;
        for (std::size_t i = 0; i < pad; ++i)
            if (data_[static_cast<qsizetype>(pos_ + i)] != '\0')
                return false;
        pos_ += pad;
        return true;
    }

    // Aligns to width first, then assembles the value bytewise, independent of the host's byte
    // order. With width 4 the first byte is shifted by 24 when big-endian and by 0 when
    // little-endian.
    std::optional<std::uint64_t> number(std::size_t width)
    {
        if (!align(width) || width > size() - pos_)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto b = static_cast<std::uint8_t>(data_[static_cast<qsizetype>(pos_ + i)]);
            value |= std::uint64_t{b} << (8 * (big_ ? width - 1 - i : i));
        }
        pos_ += width;
        return value;
    }

    // length bytes and the NUL after them.
    std::optional<QByteArray> text(std::uint64_t length)
    {
        // Equality is refused too, because the closing zero needs one byte beyond the text.
        if (length >= size() - pos_ || data_[static_cast<qsizetype>(pos_ + length)] != '\0')
            return std::nullopt;
        const QByteArray bytes = data_.sliced(static_cast<qsizetype>(pos_), static_cast<qsizetype>(length)).toByteArray();
        if (bytes.contains('\0'))
            return std::nullopt;
        pos_ += length + 1;
        return bytes;
    }

    std::optional<QByteArray> string()
    {
        const auto length = number(4);
        return length ? text(*length) : std::nullopt;
    }

    std::optional<QByteArray> signature()
    {
        const auto length = number(1);
        return length ? text(*length) : std::nullopt;
    }

private:
    QByteArrayView data_;
    bool big_;
    std::size_t pos_;
};

// The index just past the single complete type at sig[i], or -1.
qsizetype typeEnd(QByteArrayView sig, qsizetype i, int depth, bool inArray = false)
{
    if (i >= sig.size() || depth > kMaxDepth)
        return -1;
    const char c = sig[i];
    if (isBasic(c) || c == 'v')
        return i + 1;
    // The element type must follow directly. Only this call passes inArray, so a dictionary entry
    // is accepted nowhere else.
    if (c == 'a')
        return typeEnd(sig, i + 1, depth + 1, true);
    if (c == '(') {
        qsizetype j = i + 1;
        // D-Bus has no empty structure, so "()" is refused here.
        if (j < sig.size() && sig[j] == ')')
            return -1;
        while (j >= 0 && j < sig.size() && sig[j] != ')')
            j = typeEnd(sig, j, depth + 1);
        return j >= 0 && j < sig.size() ? j + 1 : -1;
    }
    // In "a{sv}" the entry opens at 1, its basic key is at 2 and its value at 3; the closing brace
    // at 4 makes the result 5.
    if (c == '{' && inArray && i + 1 < sig.size() && isBasic(sig[i + 1])) {
        const qsizetype j = typeEnd(sig, i + 2, depth + 1);
        return j >= 0 && j < sig.size() && sig[j] == '}' ? j + 1 : -1;
    }
    return -1;
}

// Rejects trailing types as well: for "ss" the first type ends at 1, not at the size 2.
bool isSingleType(QByteArrayView sig) { return !sig.isEmpty() && typeEnd(sig, 0, 0) == sig.size(); }

// Reads the value of type sig[i] into out (when given); the index past the
// type, or -1 when the bytes do not hold it.
qsizetype readValue(Reader& r, QByteArrayView sig, qsizetype i, int depth, QVariant* out);

qsizetype readArray(Reader& r, QByteArrayView sig, qsizetype i, int depth, QVariant* out)
{
    // Taken from the signature alone, so an empty array still moves past its element type.
    const qsizetype end = typeEnd(sig, i, depth);
    const auto length = r.number(4);
    // Element padding comes before the elements even when there are none.
    if (end < 0 || !length || *length > kMaxMessageSize || !r.align(alignmentOf(sig[i + 1])))
        return -1;
    // The array length does not count the padding before the first element, so the end is worked
    // out only after aligning.
    const std::size_t last = r.pos() + *length;
    if (last > r.size())
        return -1;
    // Only a map with string keys is kept, as a QVariantMap. An array of strings, for example, is
    // walked to check it and yields an empty QVariant.
    const bool stringMap = sig[i + 1] == '{' && sig[i + 2] == 's';
    QVariantMap map;
    while (r.pos() < last) {
        const std::size_t before = r.pos();
        if (stringMap) {
            QVariant value;
            // Each entry starts at a multiple of 8. Its key type is at i + 2, so the value is read
            // with the type at i + 3.
            const auto key = r.align(8) ? r.string() : std::nullopt;
            if (!key || readValue(r, sig, i + 3, depth + 1, &value) < 0)
                return -1;
            // When a key occurs twice, the later value replaces the earlier one.
            map.insert(QString::fromUtf8(*key), value);
        } else if (readValue(r, sig, i + 1, depth + 1, nullptr) < 0) {
            return -1;
        }
        // Without progress the loop would never reach last.
        if (r.pos() == before)
            return -1;
    }
    // The last element may have read past the stated length; such an array is malformed.
    if (r.pos() != last)
        return -1;
    if (out)
        *out = stringMap ? QVariant(map) : QVariant();
    return end;
}

// Calls itself for nested types, with depth bounding the recursion on hostile or broken nesting. A
// null out means check and step over; a failed read leaves out unwritten.
qsizetype readValue(Reader& r, QByteArrayView sig, qsizetype i, int depth, QVariant* out)
{
    if (i >= sig.size() || depth > kMaxDepth)
        return -1;
    QVariant value;
    const char c = sig[i];
    switch (c) {
    case 'y': case 'n': case 'q': case 'i': case 'u': case 'h': case 'x': case 't': case 'd': case 'b': {
        const auto n = r.number(alignmentOf(c));  // each basic type is as wide as its alignment
        if (!n)
            return -1;
        // A boolean takes 4 bytes on the wire, but only 0 and 1 are valid.
        if (c == 'b' && *n > 1)
            return -1;
        switch (c) {
        // Narrowing to the signed type first restores the sign: 0xfffe becomes -2, not 65534.
        case 'n': value = static_cast<int>(static_cast<std::int16_t>(*n)); break;
        case 'i': value = static_cast<int>(static_cast<std::int32_t>(*n)); break;
        case 'x': value = static_cast<qlonglong>(*n); break;
        case 't': value = static_cast<qulonglong>(*n); break;
        case 'd': {
            double d;
            const std::uint64_t bits = *n;
            std::memcpy(&d, &bits, sizeof d);
            value = d;
            break;
        }
        case 'b': value = *n == 1; break;
        default: value = static_cast<uint>(*n); break;
        }
        break;
    }
    case 's': case 'o': case 'g': {
        const auto text = c == 'g' ? r.signature() : r.string();
        if (!text)
            return -1;
        value = QString::fromUtf8(*text);
        break;
    }
    case 'v': {
        const auto inner = r.signature();
        // A variant carries its own signature, which is read from index 0 and must be exactly one
        // type. The caller gets the inner value unwrapped, while the result still advances by one
        // in the outer signature.
        if (!inner || !isSingleType(*inner) || readValue(r, *inner, 0, depth + 1, &value) < 0)
            return -1;
        break;
    }
    case 'a':
        return readArray(r, sig, i, depth, out);
    case '(': {
        if (!r.align(8))
            return -1;
        qsizetype j = i + 1;
        // The fields are only checked, so a structure yields an empty QVariant. Each call aligns
        // its own field; the structure itself was aligned to 8 above.
        while (j >= 0 && j < sig.size() && sig[j] != ')')
            j = readValue(r, sig, j, depth + 1, nullptr);
        if (j < 0 || j >= sig.size())
            return -1;
        if (out)
            *out = QVariant();
        return j + 1;
    }
    default:
        return -1;
    }
    if (out)
        *out = value;
    return i + 1;
}

}  // namespace

// The two lengths are written as 0 and patched once known. Each argument is sent as a string.
QByteArray encodeMethodCall(const MethodCall& call)
{
    Writer header;
    // Little-endian, message type 1 for a method call, the flags, and protocol version 1.
    for (const char b : {'l', '\x01', static_cast<char>(kNoAutoStart), '\x01'})
        header.byte(static_cast<std::uint8_t>(b));
    header.u32(0);  // body length, set below
    header.u32(call.serial);
    header.u32(0);  // length of the fields, set below
    header.field(kPath, 'o', call.path);
    header.field(kInterface, 's', call.interface);
    header.field(kMember, 's', call.member);
    header.field(kDestination, 's', call.destination);
    // Two arguments give "ss"; without arguments there is no body and the field is left out.
    if (!call.arguments.isEmpty())
        header.field(kSignature, 'g', QString(call.arguments.size(), u's'));
    // Measured before the header is padded, since the protocol does not count that final padding
    // in the field length.
    const auto fieldsLength = static_cast<std::uint32_t>(header.bytes().size() - kFixedHeader);
    header.align(8);

    Writer body;
    for (const QString& argument : call.arguments)
        body.string(argument);
    const auto bodyLength = static_cast<std::uint32_t>(body.bytes().size());
    QByteArray& bytes = header.bytes();
    // Offsets 4 and 12 are the two placeholders. A length of 300 is stored as the bytes 44, 1, 0,
    // 0.
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<char>(bodyLength >> (8 * i));
        bytes[12 + i] = static_cast<char>(fieldsLength >> (8 * i));
    }
    return bytes + body.bytes();
}

// Gives nullopt for bytes that cannot be a message or exceed the size limit, 0 while the fixed
// header is incomplete, and otherwise the full length, which may be more than has arrived.
std::optional<std::size_t> messageLength(QByteArrayView bytes)
{
    // A wrong byte-order mark is refused from the first byte, so the caller does not wait for more
    // of a garbled stream.
    if (bytes.size() < static_cast<qsizetype>(kFixedHeader))
        return bytes.isEmpty() || bytes[0] == 'l' || bytes[0] == 'B' ? std::optional<std::size_t>(0) : std::nullopt;
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != '\x01')
        return std::nullopt;
    Reader r(bytes, bytes[0] == 'B', 4);
    const std::uint64_t body = r.number(4).value_or(0);
    r.number(4);
    const std::uint64_t fields = r.number(4).value_or(0);
    // The header is padded to a multiple of 8 before the body: 109 bytes of fields and a body of
    // 10 give 128 + 10 = 138. In 64 bits two 32-bit lengths cannot overflow.
    const std::uint64_t total = ((kFixedHeader + fields + 7) / 8) * 8 + body;
    if (total > kMaxMessageSize)
        return std::nullopt;
    return static_cast<std::size_t>(total);
}

std::optional<Message> decodeMessage(QByteArrayView bytes)
{
    const auto length = messageLength(bytes);
    // Requires exactly one whole message. This is also why the header numbers below can be
    // dereferenced unchecked.
    if (!length || *length == 0 || *length != static_cast<std::size_t>(bytes.size()))
        return std::nullopt;
    Message message;
    message.bigEndian = bytes[0] == 'B';
    const auto type = static_cast<std::uint8_t>(bytes[1]);
    if (type < 1 || type > 4)
        return std::nullopt;
    message.type = static_cast<MessageType>(type);
    Reader r(bytes, message.bigEndian, 4);
    const std::uint64_t bodyLength = *r.number(4);
    r.number(4);
    const std::size_t fieldsEnd = kFixedHeader + *r.number(4);
    while (r.pos() < fieldsEnd) {
        const auto code = r.align(8) ? r.number(1) : std::nullopt;
        const auto sig = code ? r.signature() : std::nullopt;
        if (!sig || !isSingleType(*sig))
            return std::nullopt;
        QVariant value;
        if (readValue(r, *sig, 0, 1, &value) < 0)
            return std::nullopt;
        // The type the protocol fixes for each known code. An unknown code gives zero, and its
        // field is read and ignored.
        const char expected = *code == kReplySerial || *code == kUnixFds ? 'u'
                              : *code == kSignature                     ? 'g'
                              : *code == kPath                          ? 'o'
                              : *code >= kInterface && *code <= kSender ? 's'
                                                                        : '\0';
        if (expected != '\0' && *sig != QByteArrayView(&expected, 1))
            return std::nullopt;
        if (*code == kReplySerial)
            message.replySerial = value.toUInt();
        else if (*code == kErrorName)
            message.errorName = value.toString();
        else if (*code == kSignature)
            message.signature = value.toString().toLatin1();
    }
    // The fields must end exactly where their length says, the padding must be zero, and the body
    // must fill the rest.
    if (r.pos() != fieldsEnd || !r.align(8) || r.pos() + bodyLength != static_cast<std::size_t>(bytes.size()))
        return std::nullopt;
    // A copy, so the message outlives the receive buffer. The body began at a multiple of 8, so a
    // Reader starting at 0 aligns it correctly.
    message.body = bytes.sliced(static_cast<qsizetype>(r.pos())).toByteArray();
    return message;
}

// Reads only the first value and ignores later ones. A type whose content is not kept, such as a
// structure, succeeds with an empty QVariant, which differs from nullopt for a missing or
// malformed value.
std::optional<QVariant> firstValue(const Message& message)
{
    if (message.signature.isEmpty() || message.body.isEmpty())
        return std::nullopt;
    Reader r(message.body, message.bigEndian);
    QVariant value;
    if (readValue(r, message.signature, 0, 0, &value) < 0)
        return std::nullopt;
    return value;
}

}  // namespace netstat::linux_impl::bus
