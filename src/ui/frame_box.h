// SPDX-License-Identifier: GPL-3.0-or-later
// A frame as the dialogs' designs draw one: an etched border whose top line
// runs through the middle of the caption, the caption set into that line near
// the left, and the children placed from the frame's outer top-left corner
// (as the designs give their positions), clear of every line.
#pragma once

#include <QGroupBox>

namespace ui {

class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    explicit FrameBox(const QString& caption, QWidget* parent = nullptr);

    // The outer edge of the border, frame coordinates: its top line lies at
    // half the caption's height. The border is kBorderWidth pixels thick.
    QRect borderRect() const;
    // Where the caption is drawn, with the gap it leaves in the top line.
    QRect captionRect() const;

    static constexpr int kBorderWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
