// SPDX-License-Identifier: GPL-3.0-or-later
// The one exception type of the statistics layer and the tick.
//
// Routines without a guard of their own let it pass to their caller, whose
// guard catches it (the start-up sequence, the tick, the dialog's handlers).
#pragma once

#include <stdexcept>
#include <string>

namespace netstat {

class Failure : public std::runtime_error {
public:
    enum class Kind { InvalidArgument, OutOfBounds, Overflow, NoBuffer, Conversion };
    Failure(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace netstat
