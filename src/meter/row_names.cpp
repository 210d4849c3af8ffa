// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/row_names.h"

#include "netstat/byte_to_str.h"

#include <cstring>

namespace meter {

namespace {

constexpr std::size_t kField = sizeof(netstat::MIB_IFROW::bDescr);
constexpr char kNuls[kField] = {};

// The field's length without its NUL padding.
std::size_t usedLength(const char* field)
{
    std::size_t n = kField;
    while (n > 0 && field[n - 1] == '\0')
        --n;
    return n;
}

// Byte for byte the field the kept text came from.
bool sameField(const char* field, const QByteArray& kept)
{
    const auto used = static_cast<std::size_t>(kept.size());
    return std::memcmp(field, kept.constData(), used) == 0 && std::memcmp(field + used, kNuls, kField - used) == 0;
}

}  // namespace

const QString& RowNames::name(const std::vector<netstat::MIB_IFROW>& rows, std::size_t i)
{
    if (kept_.size() != rows.size())
        kept_.resize(rows.size());
    Kept& kept = kept_[i];
    const char* field = rows[i].bDescr;
    if (kept.decoded && sameField(field, kept.bytes))
        return kept.name;
    kept.decoded = false;
    kept.name = netstat::ByteToStr(rows[i].bDescr);
    kept.name.squeeze();  // the decoder's buffer is the whole field: keep only the name
    kept.bytes = QByteArray(field, static_cast<qsizetype>(usedLength(field)));
    kept.decoded = true;
    return kept.name;
}

}  // namespace meter
