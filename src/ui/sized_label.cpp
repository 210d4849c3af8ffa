// SPDX-License-Identifier: GPL-3.0-or-later
#include "sized_label.h"

#include <QLabel>
#include <QWidget>
#include <QVariant>

#include <algorithm>

namespace ui {

namespace {

const char kDesigned[] = "velkaroDesignedRect";
const char kFitPending[] = "velkaroFitPending";

void fitToText(QLabel* label)
{
    const QRect designed = label->property(kDesigned).toRect();
    const QSize hint = label->text().isEmpty() ? QSize(0, 0) : label->sizeHint();
    const int height = std::max(hint.height(), designed.height());
    // Keep the designed middle line, so a taller font stays centred on its box.
    const int top = designed.center().y() - height / 2;
    const int width = hint.width();
    const int left = label->alignment().testFlag(Qt::AlignRight) ? designed.right() + 1 - width : designed.left();
    label->setGeometry(left, top, width, height);
}

}  // namespace

void makeSizedToText(QLabel* label, const QRect& designed)
{
    label->setProperty(kDesigned, designed);
    fitToText(label);
}

void setSizedText(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;  // every tick writes the value labels, mostly with the same text
    label->setText(text);
    // Measuring the text lays it out: a hidden dialog's labels, rewritten
    // every second, are measured when the dialog is shown.
    if (label->isVisible()) {
        fitToText(label);
    } else if (!label->property(kFitPending).toBool()) {
        label->setProperty(kFitPending, true);
    }
}

void refitToText(QLabel* label) { fitToText(label); }

void fitPendingLabels(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->property(kFitPending).toBool()) {
            label->setProperty(kFitPending, false);
            fitToText(label);
        }
    }
}

}  // namespace ui
