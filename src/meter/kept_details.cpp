// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/kept_details.h"

#include <cstring>

namespace meter {

const std::array<QString, netstat::kDetailBoxes>*
KeptDetails::details(const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= adaptInfo.size())
        return nullptr;
    const netstat::IP_ADAPTER_INFO& record = adaptInfo[static_cast<std::size_t>(index)];
    if (kept_ && kept_->index == index && std::memcmp(&kept_->record, &record, sizeof record) == 0)
        return &kept_->texts;
    kept_.reset();
    auto texts = adapterDetails(adaptInfo, index, locale_);
    if (!texts)
        return nullptr;
    kept_.emplace();
    kept_->index = index;
    std::memcpy(&kept_->record, &record, sizeof record);  // padding too, as the compare reads it
    kept_->texts = std::move(*texts);
    for (QString& text : kept_->texts)
        text.squeeze();  // kept for long: no spare capacity from the decoder
    return &kept_->texts;
}

}  // namespace meter
