// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_change_flag.h"

namespace netstat::linux_impl {

LinkChangeFlag::LinkChangeFlag(LinkSubscriber& subscriber)
    : subscriber_(subscriber), seen_(subscriber.generation())
{
}

bool LinkChangeFlag::takeChanged()
{
    if (!subscriber_.isOpen())
        return true;
    subscriber_.drain();
    const bool changed = subscriber_.generation() != seen_;
    seen_ = subscriber_.generation();
    return changed;
}

}  // namespace netstat::linux_impl
