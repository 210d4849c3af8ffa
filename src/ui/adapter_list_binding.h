// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter list load's view, bound to the dialog: the list cboIfName, the
// nine detail boxes (through the dialog, which holds their texts until the
// boxes are built), and the three error boxes, modal and titled "Velkaro",
// that tell of a refused adapter query.
#pragma once

#include "choice_list.h"
#include "netstat/adapter_list.h"

#include <cstdint>
#include <functional>

namespace ui {

class AdapterListBinding : public netstat::AdapterListView {
public:
    // setDetailText writes detail box i (0 to 8); it throws std::out_of_range
    // for any other index.
    using DetailWriter = std::function<void(int box, const QString& text)>;
    AdapterListBinding(ChoiceList& list, DetailWriter setDetailText, QWidget* messageParent);

    void clearEntries() override;
    void appendEntry(const QString& text) override;
    // Throws netstat::Failure(InvalidArgument) for an index that is no entry.
    void selectEntry(int index) override;
    QString currentText() const override;
    void setDetailText(int box, const QString& text) override;
    // Shows the answer's message and returns when the user has closed it.
    void reportRefusal(std::uint32_t answer) override;

private:
    ChoiceList& list_;
    DetailWriter setDetailText_;
    QWidget* messageParent_;
};

}  // namespace ui
