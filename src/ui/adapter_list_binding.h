// The adapter list load's view, bound to the dialog's real widgets: the list
// cboIfName, the nine detail boxes, and the three error boxes, modal and titled
// "Velkaro", that tell of a refused adapter query.
#pragma once

#include "choice_list.h"
#include "netstat/adapter_list.h"

#include <QLineEdit>

#include <array>
#include <cstdint>

namespace ui {

class AdapterListBinding : public netstat::AdapterListView {
public:
    AdapterListBinding(ChoiceList& list, const std::array<QLineEdit*, netstat::kDetailBoxes>& boxes,
                       QWidget* messageParent);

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
    const std::array<QLineEdit*, netstat::kDetailBoxes>& boxes_;
    QWidget* messageParent_;
};

}  // namespace ui
