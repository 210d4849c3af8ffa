// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_reply.h"

#include <systemd/sd-bus.h>

#include <QVariantMap>

#include <cstdint>

namespace netstat::linux_impl::bus {

namespace {

// D-Bus allows 32 levels of arrays and 32 of structures; variants count too.
constexpr int kMaxDepth = 64;

std::optional<QVariant> readValue(sd_bus_message* m, int depth);

std::optional<QVariant> readBasic(sd_bus_message* m, char type)
{
    union {
        std::uint8_t y;
        int b;
        std::int16_t n;
        std::uint16_t q;
        std::int32_t i;
        std::uint32_t u;
        std::int64_t x;
        std::uint64_t t;
        double d;
        const char* s;
    } v{};
    if (sd_bus_message_read_basic(m, type, &v) <= 0)
        return std::nullopt;
    switch (type) {
    case 'y': return QVariant(uint{v.y});
    case 'b': return QVariant(v.b != 0);
    case 'n': return QVariant(int{v.n});
    case 'q': return QVariant(uint{v.q});
    case 'i': return QVariant(int{v.i});
    case 'u': return QVariant(uint{v.u});
    case 'x': return QVariant(qlonglong{v.x});
    case 't': return QVariant(qulonglong{v.t});
    case 'd': return QVariant(v.d);
    case 's': case 'o': case 'g': return QVariant(QString::fromUtf8(v.s));
    default: return QVariant();  // a file descriptor: nothing of ours
    }
}

// The entries of an a{s...} whose entry signature is contents ("sv", ...).
std::optional<QVariant> readStringMap(sd_bus_message* m, const char* contents, int depth)
{
    QVariantMap map;
    for (;;) {
        const int entered = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, contents);
        if (entered < 0)
            return std::nullopt;
        if (entered == 0)
            return map;
        const char* key = nullptr;
        if (sd_bus_message_read_basic(m, 's', &key) <= 0)
            return std::nullopt;
        auto value = readValue(m, depth + 1);
        if (!value || sd_bus_message_exit_container(m) < 0)
            return std::nullopt;
        map.insert(QString::fromUtf8(key), *value);
    }
}

std::optional<QVariant> readContainer(sd_bus_message* m, char type, const char* contents, int depth)
{
    const QByteArrayView inner(contents ? contents : "");
    const bool stringMap = type == SD_BUS_TYPE_ARRAY && inner.startsWith("{s") && inner.endsWith("}");
    if (type != SD_BUS_TYPE_VARIANT && !stringMap)
        return sd_bus_message_skip(m, nullptr) < 0 ? std::nullopt : std::optional<QVariant>(QVariant());
    if (sd_bus_message_enter_container(m, type, contents) <= 0)
        return std::nullopt;
    std::optional<QVariant> value;
    if (stringMap) {
        const QByteArray entry = inner.sliced(1, inner.size() - 2).toByteArray();
        value = readStringMap(m, entry.constData(), depth);
    } else {
        value = readValue(m, depth + 1);
    }
    if (!value || sd_bus_message_exit_container(m) < 0)
        return std::nullopt;
    return value;
}

std::optional<QVariant> readValue(sd_bus_message* m, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0)
        return std::nullopt;
    if (contents)
        return readContainer(m, type, contents, depth);
    return readBasic(m, type);
}

}  // namespace

std::optional<QVariant> firstValue(sd_bus_message* message)
{
    if (!message)
        return std::nullopt;
    return readValue(message, 0);
}

}  // namespace netstat::linux_impl::bus
