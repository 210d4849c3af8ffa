// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_watch.h"

namespace netstat::linux_impl {

namespace {

bool changesTable(const LinkNotice& notice, const std::map<std::uint32_t, std::string>& known)
{
    switch (notice.kind) {
    case LinkNotice::Kind::Lost:
        return true;
    case LinkNotice::Kind::Other:
        return false;
    case LinkNotice::Kind::Link:
        break;
    }
    const auto found = known.find(notice.index);
    if (notice.removed)
        return found != known.end();
    return found == known.end() || found->second != notice.name;
}

}  // namespace

LinkWatch::LinkWatch(LinkSubscriber& subscriber)
    : subscriber_(subscriber), seen_(subscriber.generation())
{
}

int LinkWatch::descriptor() const { return subscriber_.descriptor(); }

bool LinkWatch::takeChanges(const std::map<std::uint32_t, std::string>& known)
{
    if (!subscriber_.isOpen())
        return false;
    subscriber_.drain();
    subscriber_.acknowledge();  // this look answers for all that was read
    bool changed = false;
    for (const LinkNotice& notice : subscriber_.since(seen_))
        changed = changed || changesTable(notice, known);
    seen_ = subscriber_.generation();
    subscriber_.forget(seen_);
    return changed;
}

}  // namespace netstat::linux_impl
