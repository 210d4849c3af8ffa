// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter details step without rebuilding nine texts every second: they
// are kept while the selected index and its record stay the same.
#pragma once

#include "meter/details.h"

#include <QLocale>

#include <array>
#include <optional>
#include <vector>

namespace meter {

class KeptDetails {
public:
    explicit KeptDetails(QLocale locale) : locale_(std::move(locale)) {}

    // adapterDetails(adaptInfo, index, locale), built again only when the
    // index or the 640 bytes of its record differ from the last answer's.
    // Nothing and throws as adapterDetails does; a failure keeps nothing.
    const std::array<QString, netstat::kDetailBoxes>* details(const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo,
                                                              int index);

private:
    struct Kept {
        int index = -1;
        netstat::IP_ADAPTER_INFO record{};
        std::array<QString, netstat::kDetailBoxes> texts;
    };
    QLocale locale_;
    std::optional<Kept> kept_;
};

}  // namespace meter
