#include "glyph_label.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>

void GlyphLabel::paintEvent(QPaintEvent* event)
{
    if (!paintGlyphs())
        QLabel::paintEvent(event);
}

void GlyphLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        rawFont_ = QRawFont();
    QLabel::changeEvent(event);
}

bool GlyphLabel::paintGlyphs()
{
    const QString value = text();
    if (value.isEmpty())
        return true;  // a label paints nothing for no text
    if (textFormat() != Qt::PlainText || alignment() != (Qt::AlignHCenter | Qt::AlignTop) || frameWidth() != 0
        || margin() != 0 || indent() > 0 || !isEnabled())
        return false;
    if (!rawFont_.isValid())
        rawFont_ = QRawFont::fromFont(font());
    if (!rawFont_.isValid())
        return false;
    const int count = int(value.size());
    glyphs_.resize(std::size_t(count));
    advances_.resize(std::size_t(count));
    int found = count;
    if (!rawFont_.glyphIndexesForChars(value.constData(), count, glyphs_.data(), &found) || found != count)
        return false;
    for (const quint32 glyph : glyphs_)
        if (glyph == 0)
            return false;  // a character this face lacks: the label finds a face that has it
    if (!rawFont_.advancesForGlyphIndexes(glyphs_.data(), advances_.data(), count))
        return false;
    // Laid out as QPainter::drawText lays out one line: glyphs side by side,
    // the line centred in the contents, its baseline one ascent below the top.
    QList<QPointF> positions;
    positions.reserve(count);
    qreal x = 0;
    for (const QPointF& advance : advances_) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    const QRect box = contentsRect();
    const QPointF origin(box.x() + (box.width() - x) / 2, box.y() + rawFont_.ascent());
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(QList<quint32>(glyphs_.begin(), glyphs_.end()));
    run.setPositions(positions);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawGlyphRun(origin, run);
    return true;
}
