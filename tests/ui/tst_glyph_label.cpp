// The strip's labels draw their glyphs themselves; what they show must be
// pixel for pixel what a QLabel of the same font, colours and box shows.
#include "platform_setup.h"
#include "glyph_label.h"

#include <QApplication>
#include <QTest>

namespace {

QImage picture(QLabel& label)
{
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    label.render(&image);
    return image;
}

void dress(QLabel& label, const QString& family)
{
    label.setGeometry(0, 0, 27, 11);  // the strip's 400 x 165 twips
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.setTextFormat(Qt::PlainText);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label.setPalette(palette);
    QFont font(family);
    font.setPointSizeF(8.25);
    label.setFont(font);
}

}  // namespace

class TestGlyphLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installFontSubstitutes(); }
    void drawsAsALabelDoes_data();
    void drawsAsALabelDoes();
};

void TestGlyphLabel::drawsAsALabelDoes_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    const QString mincho = QStringLiteral(u"ＭＳ Ｐ明朝");
    // Values of every width, group and decimal separators of several
    // locales, text wider than the box, and characters the face lacks
    // (drawn by the label's own fallback).
    for (const QString& text : {QStringLiteral("0.00"), QStringLiteral("999"), QStringLiteral("1.5"),
                                QStringLiteral("12.34"), QStringLiteral("1,024"), QStringLiteral("1 024,5"),
                                QStringLiteral(u"1\u202f024"), QStringLiteral("123456789.99"),
                                QStringLiteral(u"١٢٣"), QStringLiteral(u"送信"), QString()})
        QTest::addRow("%s", qPrintable(text.isEmpty() ? QStringLiteral("empty") : text)) << mincho << text;
    QTest::addRow("gothic") << QStringLiteral(u"ＭＳ ゴシック") << QStringLiteral("45.67");
    QTest::addRow("unit") << QStringLiteral(u"ＭＳ ゴシック") << QStringLiteral("KB");
    QTest::addRow("caption") << QStringLiteral(u"ＭＳ Ｐゴシック") << QStringLiteral(u"受信");
}

void TestGlyphLabel::drawsAsALabelDoes()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    QLabel plain(text);
    GlyphLabel quick(text);
    dress(plain, family);
    dress(quick, family);
    const QImage expected = picture(plain);
    QCOMPARE(picture(quick), expected);
    // And after a change of text, as on every tick.
    plain.setText(text + QStringLiteral("7"));
    quick.setText(text + QStringLiteral("7"));
    QCOMPARE(picture(quick), picture(plain));
}

QTEST_MAIN(TestGlyphLabel)
#include "tst_glyph_label.moc"
