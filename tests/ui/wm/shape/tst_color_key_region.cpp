// SPDX-License-Identifier: GPL-3.0-or-later
// The colour key's row scan on small images drawn as text: '.' is exact black
// (cut), '#' red, 'n' the darkest non-black (1,0,0), 'a' black with half alpha.
#include "color_key_region.h"
#include "color_key_rows.h"
#include "ink.h"
#include "scene.h"
#include "scene_image.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The first row sets the width, so `rows` must not be empty and the rows must be equally long.
// Characters other than '#', 'n' and 'a' come out black, and `format` decides how much of each
// colour or alpha survives `setPixel`.
QImage imageFrom(const QStringList &rows, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(int(rows.first().size()), int(rows.size()), format);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x) {
            const QChar c = rows[y][x];
            image.setPixel(x, y, c == '#' ? qRgb(255, 0, 0) : c == 'n' ? qRgb(1, 0, 0)
                                 : c == 'a' ? qRgba(0, 0, 0, 128) : qRgb(0, 0, 0));
        }
    return image;
}

// Keeps the order and the split of the rectangles, so comparing these texts is stricter than
// `sameArea`: a 1x2 column and two stacked 1x1 squares cover the same pixels but read differently.
// An empty list gives an empty text.
QString describe(const std::vector<QRect> &rects)
{
    QStringList parts;
    for (const QRect &r : rects)
        parts << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join("; ");
}

// One rectangle per kept pixel: what the scan must cover, and nothing more.
QRegion pixelByPixel(const QImage &image, QRgb key)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (key & 0xffffff))
                region += QRect(x, y, 1, 1);
    return region;
}

// The exclusive-or leaves the pixels that lie in just one of the regions, so how either is divided
// into rectangles does not matter.
bool sameArea(const QRegion &a, const QRegion &b)
{
    return (a ^ b).isEmpty();
}

}  // namespace

class TestColorKeyRegion : public QObject {
    Q_OBJECT
private slots:
    void rects_data();
    void rects();
    void otherFormatsAndKeys();
    void randomImagesMatchPixelByPixel();
    void repaintedSpansMatchAFullScan();
    void paintedScenesMatchTheirPicture();
};

void TestColorKeyRegion::rects_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all black is cut whole") << QStringList{"....", "...."} << "";
    QTest::newRow("one pixel") << QStringList{"....", "..#."} << "2,1 1x1";
    QTest::newRow("near-black stays") << QStringList{"n..n"} << "0,0 1x1; 3,0 1x1";
    QTest::newRow("alpha is ignored") << QStringList{"a#a"} << "1,0 1x1";
    // A run joins neighbouring kept pixels of different colours: "#n#" at x 3 to 5 is one 3x1.
    QTest::newRow("runs merge within a row") << QStringList{"##.#n#"} << "0,0 2x1; 3,0 3x1";
    QTest::newRow("equal rows form one band") << QStringList{".##.", ".##.", ".##.", "...."} << "1,0 2x3";
    // Row 2 gains a run at x 2, which ends the band for the column at x 0 too, although that
    // column goes on unchanged: it is listed as 1x2, 1x1 and 1x1, not 1x4.
    QTest::newRow("bands split where rows differ")
        << QStringList{"#...", "#...", "#.#.", "#..."} << "0,0 1x2; 0,2 1x1; 2,2 1x1; 0,3 1x1";
    // No differing row follows to end this band, so the end of the image has to.
    QTest::newRow("a band reaching the bottom") << QStringList{"....", "####", "####"} << "0,1 4x2";
    // Rows 0 and 2 have equal runs, but joining them into 1x3 would cover the cut pixel at y 1.
    QTest::newRow("a cut row between equal rows") << QStringList{"#", ".", "#"} << "0,0 1x1; 0,2 1x1";
}

void TestColorKeyRegion::rects()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    const QImage image = imageFrom(rows);
    QCOMPARE(describe(wm::colorKeyRects(image, qRgb(0, 0, 0))), expected);
    QVERIFY(sameArea(wm::colorKeyRegion(image, qRgb(0, 0, 0)), pixelByPixel(image, qRgb(0, 0, 0))));
}

void TestColorKeyRegion::otherFormatsAndKeys()
{
    const QStringList rows{"#.n", "..#"};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB888, QImage::Format_RGB16}) {
        const QImage image = imageFrom(rows, format);
        // The expected area is read back from the converted image because a format can change the
        // colours: RGB16 keeps five bits of red, so 'n' (1,0,0) turns black there and is cut.
        QVERIFY(sameArea(wm::colorKeyRegion(image, qRgb(0, 0, 0)), pixelByPixel(image, qRgb(0, 0, 0))));
    }
    // A red key (&H000000FF&) cuts the red and keeps the black.
    const QRgb red = wm::colorRefToRgb(0x000000FF);
    // A COLORREF has red in its lowest byte, QRgb in bits 16 to 23.
    QCOMPARE(red, qRgb(255, 0, 0));
    QCOMPARE(describe(wm::colorKeyRects(imageFrom(rows), red)), QString("1,0 2x1; 0,1 2x1"));
    QVERIFY(wm::colorKeyRects(QImage(), red).empty());
}

void TestColorKeyRegion::randomImagesMatchPixelByPixel()
{
    // A fixed seed repeats the same images on the next run, so a failure can be reproduced.
    QRandomGenerator random(20261220);
    for (int round = 0; round < 50; ++round) {
        QImage image(1 + random.bounded(40), 1 + random.bounded(40), QImage::Format_RGB32);
        // From 0, where no pixel is black, to 99, where nearly all are.
        const int blackShare = random.bounded(100);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.bounded(100) < blackShare ? qRgb(0, 0, 0)
                                                                      : qRgb(0, 0, 1 + random.bounded(2)));
        QVERIFY(sameArea(wm::colorKeyRegion(image, qRgb(0, 0, 0)), pixelByPixel(image, qRgb(0, 0, 0))));
    }
}

// The strip keeps its shape by rows and rescans only the rectangles a tick
// repainted: runs beside a span stay, runs crossing its edges are cut or
// joined. After any sequence of repaints the rows must give what a scan of
// the whole picture gives.
void TestColorKeyRegion::repaintedSpansMatchAFullScan()
{
    QRandomGenerator random(20261221);
    // Captures the generator by reference, so successive repaints continue one random sequence.
    // `bottom()` and `right()` are inclusive, hence the `<=`.
    auto paint = [&random](QImage &image, const QRect &area, int blackShare) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                image.setPixel(x, y, random.bounded(100) < blackShare ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
    };
    for (int round = 0; round < 40; ++round) {
        QImage image(1 + random.bounded(30), 1 + random.bounded(30), QImage::Format_RGB32);
        paint(image, image.rect(), random.bounded(100));
        wm::ColorKeyRows rows;
        // `scanSpan` only updates rows already held, so the whole picture is scanned once first.
        rows.scan(image, qRgb(0, 0, 0), 0, image.height());
        for (int step = 0; step < 20; ++step) {
            const int x = random.bounded(image.width());
            const int y = random.bounded(image.height());
            // Keeps the area inside the image and at least 1x1: with width 30 and x 29,
            // `bounded(1)` gives 0 and the width is 1.
            const QRect area(x, y, 1 + random.bounded(image.width() - x), 1 + random.bounded(image.height() - y));
            paint(image, area, random.bounded(100));
            // The copy starts at 0,0, so `topLeft` tells where it belongs in the picture. It is
            // taken after painting, to hold the new pixels.
            rows.scanSpan(image.copy(area), area.topLeft(), qRgb(0, 0, 0));
            // `rows` carries over from step to step, so checking after each repaint shows the
            // first one that goes wrong. Comparing texts demands the same bands as a full scan,
            // not just the same area.
            QCOMPARE(describe(rows.rects()), describe(wm::colorKeyRects(image, qRgb(0, 0, 0))));
        }
    }
}

// A window drawn from items keeps its shape by painting the items' runs
// into the rows of the area each change covers. Scenes of tall fills (bars
// whose edges move over many equal rows), key-coloured fills and inks,
// repainted in random areas over and over on one set of rows, must give what
// the picture painted from the same items gives; and the version must move
// exactly when the shape does.
void TestColorKeyRegion::paintedScenesMatchTheirPicture()
{
    QRandomGenerator random(20270102);
    const QRgb key = qRgb(0, 0, 0);
    std::vector<wm::Ink> inks;
    for (int i = 0; i < 6; ++i) {
        const int w = 2 + random.bounded(9), h = 2 + random.bounded(12);
        const bool round = i % 2 == 0;
        inks.push_back(wm::rasterInk(QRect(0, 0, w, h), [&](QPainter &painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            if (round)
                painter.drawEllipse(QRect(0, 0, w, h));
            else
                painter.drawRect(QRect(w / 3, 0, std::max(1, w / 3), h));
        }));
    }
    for (int round = 0; round < 12; ++round) {
        const QSize size(4 + random.bounded(40), 8 + random.bounded(120));
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(key);
        wm::ColorKeyRows rows;
        rows.reset(size.height());
        for (int step = 0; step < 60; ++step) {
            wm::Scene scene;
            QRegion area;
            for (int i = 1 + random.bounded(3); i > 0; --i) {
                const int x = random.bounded(size.width()), y = random.bounded(size.height());
                area += QRect(x, y, 1 + random.bounded(size.width() - x), 1 + random.bounded(size.height() - y));
            }
            const std::vector<QRect> areaRects(area.begin(), area.end());
            scene.reset(1, areaRects);
            scene.fill(QRect(QPoint(), size), step % 3 == 0 ? qRgb(0, 0, 90) : key);
            for (int i = random.bounded(8); i > 0; --i) {
                const int x = random.bounded(size.width()), y = random.bounded(size.height());
                const QRect rect(x, y, 1 + random.bounded(size.width() - x), 1 + random.bounded(size.height() - y));
                const int kind = random.bounded(4);
                if (kind == 3) {
                    const wm::Ink &ink = inks[std::size_t(random.bounded(int(inks.size())))];
                    scene.ink(ink, rect.topLeft() - QPoint(random.bounded(3), random.bounded(3)), rect,
                              qRgb(255, 255, 0));
                } else {
                    scene.fill(rect, kind == 0 ? key : kind == 1 ? qRgb(255, 0, 0) : qRgb(0, 128, 0));
                }
            }
            const std::uint64_t before = rows.version();
            const std::vector<QRect> shapeBefore = rows.rects();
            rows.paint(scene, areaRects, key);
            wm::paintScene(scene, areaRects, picture);
            QCOMPARE(describe(rows.rects()), describe(wm::colorKeyRects(picture, key)));
            QCOMPARE(rows.version() != before, rows.rects() != shapeBefore);
            const std::uint64_t after = rows.version();
            rows.paint(scene, areaRects, key);  // the same again changes nothing
            QCOMPARE(rows.version(), after);
        }
    }
}

QTEST_GUILESS_MAIN(TestColorKeyRegion)
#include "tst_color_key_region.moc"
