// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's labels draw their glyphs themselves; what they show must be
// pixel for pixel what a QLabel of the same font, colours and box shows.
// The strip's own labels are monochrome and placed by their ink: the shape
// put together from their glyphs' runs is the scan of what Qt renders, at
// every scale, and every glyph stays inside the rows of its label that show.
// Run once per font setup (ctest: IPA alone, Noto CJK alone, both).
#include "color_key_region.h"
#include "color_key_rows.h"
#include "glyph_label.h"
#include "ink.h"
#include "platform_setup.h"
#include "scene.h"
#include "window_rig.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

#include <algorithm>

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

QRegion regionOf(const std::vector<QRect>& rects)
{
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

// The strip as Qt renders it at scale device pixels per logical pixel.
QImage rendered(QWidget& window, qreal scale)
{
    QImage image(window.size() * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDevicePixelRatio(scale);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return image;
}

// The shape put together from the items of area (device pixels) on rows.
void paintRows(QWidget& window, qreal scale, const QRect& area, wm::ColorKeyRows& rows)
{
    wm::Scene scene;
    scene.reset(scale, area);
    QVERIFY(wm::describeWindow(window, scene));
    rows.paint(scene, {area}, qRgb(0, 0, 0));
}

// Texts of every width, group separators, none, and one wider than its label.
const char* const kTexts[] = {"0.00", "999", "1.5", "12.34", "1,024", "8.88", "", "123456789.99"};
// What the display rule writes: "0.00" below 10, "0.0" below 100, whole
// numbers up to "999"; and a falling counter's minus.
const char* const kDisplayTexts[] = {"0.00", "1.23", "8.88", "12.3", "47.0", "123", "999", "-4.56"};

}  // namespace

class TestGlyphLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installFontSubstitutes(); }
    void drawsAsALabelDoes_data();
    void drawsAsALabelDoes();
    void theFontSetupIsTheOneAskedFor();
    void shapeFromGlyphRunsIsTheScan_data();
    void shapeFromGlyphRunsIsTheScan();
    void inkStaysInsideTheRowsThatShow_data();
    void inkStaysInsideTheRowsThatShow();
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

// VELKARO_EXPECTED_FONT names the Japanese font the run's font setup leaves:
// without the check a broken setup would test the same font twice. Without
// it (the default setup), either Japanese font will do.
void TestGlyphLabel::theFontSetupIsTheOneAskedFor()
{
    const QString asked = qEnvironmentVariable("VELKARO_EXPECTED_FONT");
    const QStringList expected = asked.isEmpty() ? QStringList{QStringLiteral("IPA"), QStringLiteral("Noto")}
                                                 : QStringList{asked};
    UiRig rig;
    rig.dialog->Load();
    for (QLabel* label : {rig.meter().Label1, rig.meter().getLabelUnit, rig.meter().Label3}) {
        const QString family = QFontInfo(label->font()).family();
        QVERIFY2(std::any_of(expected.begin(), expected.end(), [&](const QString& f) { return family.startsWith(f); }),
                 qPrintable(family));
    }
}

void TestGlyphLabel::shapeFromGlyphRunsIsTheScan_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0})
        for (const char* text : kTexts)
            QTest::addRow("%g %s", scale, *text ? text : "empty")
                << scale << QString::fromLatin1(text) << (*text == '1' ? QStringLiteral("MB") : QStringLiteral("B"));
}

void TestGlyphLabel::shapeFromGlyphRunsIsTheScan()
{
    QFETCH(qreal, scale);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    UiRig rig;
    rig.dialog->Load();
    Form1& meter = rig.meter();
    meter.setBar(meter::Way::Send, {10000 - 1230, 1230});
    meter.setValue(meter::Way::Receive, QStringLiteral("4.56"));
    meter.setValue(meter::Way::Send, text);
    meter.setSendUnitLabel(unit);
    const QRect whole(QPoint(), meter.size() * scale);
    wm::ColorKeyRows rows;
    rows.reset(whole.height());
    paintRows(meter, scale, whole, rows);
    QCOMPARE(regionOf(rows.rects()) ^ wm::colorKeyRegion(rendered(meter, scale), qRgb(0, 0, 0)), QRegion());

    // A tick: the value and the bar change, only their pixels are put together again.
    const QRect before = meter.Shape2->geometry() | meter.Label2->geometry();
    meter.setValue(meter::Way::Send, text + QStringLiteral("7"));
    meter.setBar(meter::Way::Send, {10000 - 4560, 4560});
    const QRect changed = wm::Scene::toDevice(before | meter.Shape2->geometry(), scale);
    paintRows(meter, scale, changed, rows);
    QCOMPARE(regionOf(rows.rects()) ^ wm::colorKeyRegion(rendered(meter, scale), qRgb(0, 0, 0)), QRegion());
}

void TestGlyphLabel::inkStaysInsideTheRowsThatShow_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QString>("text");
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0})
        for (const char* text : kDisplayTexts)
            QTest::addRow("%g %s", scale, text) << scale << QString::fromLatin1(text);
}

void TestGlyphLabel::inkStaysInsideTheRowsThatShow()
{
    QFETCH(qreal, scale);
    QFETCH(QString, text);
    UiRig rig;
    rig.dialog->Load();
    Form1& meter = rig.meter();
    meter.setValue(meter::Way::Send, text);
    meter.setValue(meter::Way::Receive, text);
    meter.setSendUnitLabel(QStringLiteral("MB"));
    // Each label of a column shows down to the row where the next one starts.
    struct Shown {
        QLabel* label;
        QRect rows;  // logical pixels
        int glyphs;
    };
    const auto rowsOf = [](QLabel* label, QLabel* below) {
        QRect shown = label->geometry();
        if (below)
            shown.setBottom(below->geometry().top() - 1);
        return shown;
    };
    const int digits = int(text.size());
    const std::vector<Shown> labels{
        {meter.Label2, rowsOf(meter.Label2, meter.sendLabelUnit), digits},
        {meter.Label1, rowsOf(meter.Label1, meter.getLabelUnit), digits},
        {meter.sendLabelUnit, rowsOf(meter.sendLabelUnit, meter.Label4), 2},
        {meter.getLabelUnit, rowsOf(meter.getLabelUnit, meter.Label3), 2},
        {meter.Label4, rowsOf(meter.Label4, nullptr), 2},
        {meter.Label3, rowsOf(meter.Label3, nullptr), 2},
    };
    wm::Scene scene;
    scene.reset(scale, QRect(QPoint(), meter.size() * scale));
    QVERIFY(wm::describeWindow(meter, scene));
    for (const Shown& shown : labels) {
        const QRect box = wm::Scene::toDevice(shown.label->geometry(), scale);
        const QRect rows = wm::Scene::toDevice(shown.rows, scale);
        int glyphs = 0;
        for (const wm::SceneItem& item : scene.items()) {
            if (!item.face || item.rect != box)
                continue;
            ++glyphs;
            const QRect ink = item.ink->box.translated(item.at);
            QVERIFY2(rows.contains(ink), qPrintable(QStringLiteral("%1: ink %2,%3 %4x%5 outside rows %6-%7")
                                                        .arg(shown.label->objectName())
                                                        .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                                        .arg(rows.top()).arg(rows.bottom())));
        }
        QCOMPARE(glyphs, shown.glyphs);  // every character drawn, none lost to a fallback
    }
    // Monochrome: the strip holds no colour but its own.
    const QImage image = rendered(meter, scale);
    const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 192, 192),
                              qRgb(192, 255, 255), qRgb(255, 128, 0)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!colours.contains(image.pixel(x, y) | 0xff000000))
                QFAIL(qPrintable(QStringLiteral("a blended pixel at %1,%2").arg(x).arg(y)));
}

QTEST_MAIN(TestGlyphLabel)
#include "tst_glyph_label.moc"
