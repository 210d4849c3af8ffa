// SPDX-License-Identifier: GPL-3.0-or-later
#include "choice_list.h"

namespace ui {

// Makes the program's choice by text and the user's choice arrive as one signal: the constructor
// forwards activated, while setText selects the item and emits by itself.
ListItemMissing::ListItemMissing(const QString& text)
    : std::runtime_error("no list item \"" + text.toStdString() + "\"")
{
}

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // activated comes for mouse, keyboard and wheel choices, never for the program's.
    connect(this, &QComboBox::activated, this, &ChoiceList::selectionMade);
}

QString ChoiceList::text() const
{
    const int index = currentIndex();
    return index >= 0 ? itemText(index) : QString();
}

void ChoiceList::setText(const QString& text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        throw ListItemMissing(text);
    setCurrentIndex(index);
    emit selectionMade();
}

void ChoiceList::appendItem(const QString& text)
{
    // On an empty list before is -1, addItem selects index 0, and setting -1 again leaves nothing
    // selected.
    const int before = currentIndex();
    addItem(text);
    if (currentIndex() != before)
        setCurrentIndex(before);
}

}  // namespace ui
