// SPDX-License-Identifier: GPL-3.0-or-later
// A choice-only drop-down list whose text the program sets, as the dialog's
// three lists need: setting the text selects that item and raises the same
// selection event a user's choice raises, even when it was selected already.
#pragma once

#include <QComboBox>
#include <QString>

#include <stdexcept>

namespace ui {

// Thrown by ChoiceList::setText for a text that is none of the items; the
// caller's guard catches it.
class ListItemMissing : public std::runtime_error {
public:
    explicit ListItemMissing(const QString& text);
};

class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // The selected item's text, or the empty text when nothing is selected.
    QString text() const;
    // Selects the item equal to text (exact, case-sensitive) and emits
    // selectionMade. Throws ListItemMissing when no item has that text; the
    // selection then stays as it was and nothing is emitted.
    void setText(const QString& text);

    // Adds an item without selecting it (QComboBox would select the first one).
    void appendItem(const QString& text);

signals:
    // A user's choice or setText; never a mere change of the item set.
    void selectionMade();
};

}  // namespace ui
