// SPDX-License-Identifier: GPL-3.0-or-later
// Where start-up lets the strip stand: kept where its corner and a caption
// tile show whole on one screen's work area, else moved, whole, onto the
// nearest one. Screens are written in pixels here for reading; the rule sees
// twips (15 a pixel).
#include "strip_placement.h"

#include <QTest>

using ui::placeWithinReach;
using ui::stripWithinReach;

namespace {

using Areas = QList<QRect>;

QRect inTwips(const QRect& pixels)
{
    return QRect(pixels.topLeft() * 15, pixels.size() * 15);
}

Areas inTwips(const Areas& pixels)
{
    Areas twips;
    for (const QRect& area : pixels)
        twips << inTwips(area);
    return twips;
}

// The strip is 68 x 704 pixels; its corner and tiles lie in its bottom 24 rows.
const QRect kXga(0, 0, 1024, 768);

}  // namespace

class StripPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void partsStayWhereTheStripDrawsThem();
};

void StripPlacementTest::placement_data()
{
    QTest::addColumn<Areas>("areas");  // pixels, the primary first
    QTest::addColumn<QPoint>("saved");  // the strip's top-left, pixels
    QTest::addColumn<QPoint>("placed");

    QTest::newRow("whole on the one screen") << Areas{kXga} << QPoint(600, 50) << QPoint(600, 50);
    QTest::newRow("0,0 is a place like any other") << Areas{kXga} << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("exactly whole in the bottom-right corner") << Areas{kXga} << QPoint(956, 64) << QPoint(956, 64);
    QTest::newRow("a pixel past the right edge cuts the corner")
        << Areas{kXga} << QPoint(957, 64) << QPoint(956, 64);
    QTest::newRow("a pixel below the bottom cuts both tiles") << Areas{kXga} << QPoint(300, 65) << QPoint(300, 64);
    QTest::newRow("top above the screen, corner and tiles in view")
        << Areas{kXga} << QPoint(100, -600) << QPoint(100, -600);
    QTest::newRow("left column off the screen, receive tile and corner in view")
        << Areas{kXga} << QPoint(-30, 50) << QPoint(-30, 50);
    QTest::newRow("both tiles off the left edge") << Areas{kXga} << QPoint(-40, 50) << QPoint(0, 50);
    QTest::newRow("WindowX=300000") << Areas{kXga} << QPoint(20000, 0) << QPoint(956, 0);
    QTest::newRow("far up and left") << Areas{kXga} << QPoint(-20000, -20000) << QPoint(0, 0);
    QTest::newRow("bottom panel: tiles under it move up")
        << Areas{QRect(0, 0, 1024, 724)} << QPoint(954, 60) << QPoint(954, 20);
    QTest::newRow("top panel: the strip's top may stand under it")
        << Areas{QRect(0, 30, 1024, 738)} << QPoint(954, 10) << QPoint(954, 10);
    QTest::newRow("screen lower than the strip: bottom on its bottom")
        << Areas{QRect(0, 0, 800, 600)} << QPoint(3000, 200) << QPoint(732, -104);

    // Two screens side by side, the right one lower and shorter.
    const Areas sideBySide{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QTest::newRow("side by side: whole on the second") << sideBySide << QPoint(3000, 300) << QPoint(3000, 300);
    QTest::newRow("side by side: straddling, corner and tile on one")
        << sideBySide << QPoint(1890, 300) << QPoint(1890, 300);
    QTest::newRow("side by side: corner across the seam, onto the screen with more of the strip")
        << sideBySide << QPoint(1860, 300) << QPoint(1852, 300);
    QTest::newRow("side by side: below the shorter one only") << sideBySide << QPoint(3000, 350) << QPoint(3000, 320);
    QTest::newRow("side by side: the second screen unplugged")
        << Areas{QRect(0, 0, 1920, 1080)} << QPoint(3000, 300) << QPoint(1852, 300);

    // Stacked: a second screen above the primary.
    const Areas stacked{QRect(0, 0, 1920, 1080), QRect(0, -1080, 1920, 1080)};
    QTest::newRow("stacked: on the upper screen") << stacked << QPoint(500, -900) << QPoint(500, -900);
    QTest::newRow("stacked: over the seam, bottom on the primary")
        << stacked << QPoint(500, -300) << QPoint(500, -300);
    QTest::newRow("stacked: above both") << stacked << QPoint(500, -3000) << QPoint(500, -1080);

    // A screen left of the primary has negative coordinates.
    const Areas leftOfPrimary{QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)};
    QTest::newRow("negative origin: whole there") << leftOfPrimary << QPoint(-600, 300) << QPoint(-600, 300);
    QTest::newRow("negative origin: past its left edge") << leftOfPrimary << QPoint(-5000, 300) << QPoint(-1280, 300);
    QTest::newRow("negative origin: above it, nearer it than the primary")
        << leftOfPrimary << QPoint(-600, -900) << QPoint(-600, 56);

    QTest::newRow("no screens: left as it is") << Areas{} << QPoint(20000, 0) << QPoint(20000, 0);
}

void StripPlacementTest::placement()
{
    QFETCH(Areas, areas);
    QFETCH(QPoint, saved);
    QFETCH(QPoint, placed);
    const QPoint result = placeWithinReach(saved * 15, inTwips(areas));
    QCOMPARE(result, placed * 15);
    if (!areas.isEmpty() && areas.front().height() >= 704)
        QVERIFY(stripWithinReach(result, inTwips(areas)));
}

// The parts that must show are where the strip draws its corner and tiles.
void StripPlacementTest::partsStayWhereTheStripDrawsThem()
{
    QVERIFY(ui::kStripTwips.contains(ui::kStripCornerTwips));
    QCOMPARE(ui::kStripCornerTwips.bottomRight(), ui::kStripTwips.bottomRight());
    QCOMPARE(ui::kSendTileTwips, QRect(0, 10320, 400, 165));
    QCOMPARE(ui::kReceiveTileTwips, QRect(480, 10320, 400, 165));
}

QTEST_GUILESS_MAIN(StripPlacementTest)
#include "tst_strip_placement.moc"
