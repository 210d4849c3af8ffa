// SPDX-License-Identifier: GPL-3.0-or-later
// Labels that size themselves to their text, as the dialogs' labels do: the
// designed rectangle fixes the top and one edge (left, or right for a
// right-aligned label) and the text sets the width.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace ui {

// Remembers the designed rectangle (pixels) and sizes the label to its text.
void makeSizedToText(QLabel* label, const QRect& designed);
// Sets the text and sizes the label again around the remembered rectangle;
// a hidden label is sized by fitPendingLabels before its window shows.
void setSizedText(QLabel* label, const QString& text);
// Sizes the label again to its text, for a font set after it was made.
void refitToText(QLabel* label);
// Sizes the labels of window whose text changed while they were hidden.
void fitPendingLabels(QWidget* window);

}  // namespace ui
