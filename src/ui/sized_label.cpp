// SPDX-License-Identifier: GPL-3.0-or-later
#include "sized_label.h"

#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>
#include <QVariant>

#include <algorithm>

namespace ui {

namespace {

const char kDesigned[] = "velkaroDesignedRect";
const char kFitPending[] = "velkaroFitPending";

// Whether QLabel sizes the text as one laid-out line with nothing around it.
bool measuredAsOneLine(const QLabel* label, const QString& text)
{
    const Qt::TextFormat format = label->textFormat();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return plain && !label->wordWrap() && !(label->textInteractionFlags() & selectable) && label->margin() == 0
           && label->indent() <= 0 && label->frameWidth() == 0 && label->contentsMargins().isNull()
           && label->minimumWidth() == 0 && !text.contains(u'&') && label->pixmap().isNull();
}

// The size QLabel::sizeHint gives the text. QLabel lays the text out three
// times to find its hints (the minimum size's too); for one plain line its
// size hint is the one bounding box measured here.
QSize textSize(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return QSize(0, 0);
    if (!measuredAsOneLine(label, text))
        return label->sizeHint();
    label->ensurePolished();  // as sizeHint does: the style may set the font
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // As QLabel measures: no centring, whose halving would only round.
    const int flags = int(QStyle::visualAlignment(direction, label->alignment()))
                      & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
    return label->fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text).size().expandedTo(label->minimumSize());
}

void fitToText(QLabel* label)
{
    const QRect designed = label->property(kDesigned).toRect();
    const QSize hint = textSize(label);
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
