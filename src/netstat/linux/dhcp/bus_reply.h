// SPDX-License-Identifier: GPL-3.0-or-later
// What we take from a D-Bus reply that sd-bus has read: its first value, in
// the few shapes that asking a service for properties needs.
#pragma once

#include <QVariant>

#include <optional>

struct sd_bus_message;

namespace netstat::linux_impl::bus {

// The value at message's read position: strings, object paths and signatures
// as QString; the integer types, booleans and doubles as themselves (bytes,
// uint16 and uint32 as uint); a variant as the value it holds; an array of
// string-keyed dictionary entries as a QVariantMap (a repeated key: the last
// one). Values of other shapes (other arrays, structures, file descriptors)
// are skipped and give an invalid QVariant. Returns nullopt when there is no
// value, the bytes do not hold what the signature says, or containers nest
// deeper than D-Bus allows. Moves the read position past the value.
std::optional<QVariant> firstValue(sd_bus_message* message);

}  // namespace netstat::linux_impl::bus
