// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_list_model.h"

#include "netstat/failure.h"

namespace testsupport {

void AdapterListModel::clearEntries()
{
    entries.clear();
    // Dropped together with the entries, so that no old index points into the next list; details
    // and refusals stay as they are.
    selected = -1;
}

void AdapterListModel::appendEntry(const QString& text) { entries.append(text); }

void AdapterListModel::selectEntry(int index)
{
    // An index of -1 is refused too, and the throw leaves the earlier selection in place.
    if (index < 0 || index >= entries.size())
        throw netstat::Failure(netstat::Failure::Kind::InvalidArgument, "no such list entry");
    selected = index;
}

QString AdapterListModel::currentText() const
{
    return selected >= 0 && selected < entries.size() ? entries.at(selected) : QString();
}

void AdapterListModel::setDetailText(int box, const QString& text)
{
    // A negative box casts to a huge index, so at() throws std::out_of_range for it too.
    details.at(static_cast<std::size_t>(box)) = text;
}

void AdapterListModel::reportRefusal(std::uint32_t answer) { refusals.push_back(answer); }

}  // namespace testsupport
