// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter list load's view kept in memory, for tests of GetAdaptInfo
// without widgets: the entries, the selection, the detail boxes and every
// refused answer the load reported.
#pragma once

#include "netstat/adapter_list.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

class AdapterListModel : public netstat::AdapterListView {
public:
    void clearEntries() override;
    void appendEntry(const QString& text) override;
    // Throws netstat::Failure(InvalidArgument) for an index that is no entry,
    // as the dialog's list does.
    void selectEntry(int index) override;
    QString currentText() const override;
    void setDetailText(int box, const QString& text) override;
    void reportRefusal(std::uint32_t answer) override;

    QStringList entries;
    int selected = -1;
    std::array<QString, netstat::kDetailBoxes> details;
    std::vector<std::uint32_t> refusals;
};

}  // namespace testsupport
