// The strip's labels: the values ("12.5", "1,024") change every second, and
// the labels beside them are repainted with them.
//
// A QLabel lays its text out anew on each paint: script itemizing, shaping
// and line breaking, most of a tick's cost for a few characters. A glyph
// label looks its glyphs up in the face directly and draws them where the
// label would, falling back to the label's own paint for any character the
// face lacks.
#pragma once

#include <QLabel>
#include <QRawFont>

#include <vector>

class GlyphLabel : public QLabel {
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
