// The strip's value labels ("12.5", "1,024"), rewritten every second.
//
// A QLabel lays its text out anew on each paint: script itemizing, shaping
// and line breaking, most of a tick's cost for a few digits. A value label
// looks its glyphs up in the font directly and draws them where the label
// would, falling back to the label's own paint for any character the font
// lacks.
#pragma once

#include <QLabel>
#include <QRawFont>

#include <vector>

class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool paintGlyphs();

    QRawFont rawFont_;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> advances_;
};
