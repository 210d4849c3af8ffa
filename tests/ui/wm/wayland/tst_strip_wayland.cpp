// SPDX-License-Identifier: GPL-3.0-or-later
// The real strip on a real compositor that offers the layer shell (run
// through wlrun.sh, once per font setup and output scale): its picture is
// what Qt renders of it, pixel for pixel with every keyed pixel fully
// transparent, its input region is the pixels that are not the key, and the
// output shows exactly that over the grey desktop.
#include "color_key_region.h"
#include "display.h"
#include "form1.h"
#include "platform_setup.h"
#include "scene_image.h"
#include "wayland/layer_window.h"
#include "window_manager.h"
#include "strip_fixture.h"
#include "window_state.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

QImage keyedOut(const QImage& rgb)
{
    QImage argb = rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    wm::keyOut(argb, {argb.rect()}, qRgb(0, 0, 0));
    return argb;
}

// The whole output in its own pixels, as grim takes it.
QImage outputShot()
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return QImage();
    return QImage::fromData(grim.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestStripWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layerPictureIsQtsPicture_data();
    void layerPictureIsQtsPicture();
};

void TestStripWayland::initTestCase()
{
    QVERIFY2(wm::chosenDisplay() == wm::Display::WaylandLayerShell,
             "needs a compositor with the layer shell (run through wlrun.sh)");
    ui::installFontSubstitutes();
}

void TestStripWayland::layerPictureIsQtsPicture_data() { strip_fixture::addRows(); }

void TestStripWayland::layerPictureIsQtsPicture()
{
    UiRig rig;
    Form1& meter = strip_fixture::load(rig);
    QVERIFY(wm::drawsPicture(&meter));
    const QString family = QFontInfo(meter.Label1->font()).family();
    QVERIFY2(family.startsWith(qEnvironmentVariable("VELKARO_EXPECTED_FONT")), qPrintable(family));
    auto* layer = dynamic_cast<wm::wayland::LayerWindow*>(wm::WindowState::find(&meter)->native.get());
    QVERIFY(layer);
    strip_fixture::showRow(meter);

    const int scale = layer->scale();
    QCOMPARE(scale, qEnvironmentVariableIntValue("VELKARO_EXPECTED_SCALE"));
    const QImage qt = strip_fixture::rendered(meter, scale);
    const QImage expected = keyedOut(qt);
    QCOMPARE(layer->picture().size(), expected.size());
    QVERIFY(layer->picture() == expected);
    QRegion input;
    for (const QRect& rect : layer->inputRects())
        input += rect;
    QCOMPARE(strip_fixture::describeRegion(input ^ wm::colorKeyRegion(qt, qRgb(0, 0, 0))), strip_fixture::describeRegion(QRegion()));

    // What the output shows over the strip's place: the picture where it is
    // kept, the grey desktop where it is keyed.
    const QPoint at = wm::windowPosition(meter) * scale;
    const auto firstDifference = [&]() -> QString {
        const QImage shot = outputShot();
        if (shot.isNull() || !shot.rect().contains(QRect(at, expected.size())))
            return QStringLiteral("no screenshot of the strip's place");
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = qAlpha(expected.pixel(x, y)) ? expected.pixel(x, y) & 0xffffff : 0x808080;
                const QRgb seen = shot.pixel(at.x() + x, at.y() + y) & 0xffffff;
                if (seen != want)
                    return QStringLiteral("the output differs at %1,%2: %3, expected %4")
                        .arg(x).arg(y).arg(seen, 6, 16).arg(want, 6, 16);
            }
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(firstDifference(), QString(), 10000);
}

int main(int argc, char* argv[])
{
    if (wm::startDisplay(::getuid()).outcome != wm::DisplayStart::Outcome::Ready) {
        std::fputs("tst_strip_wayland: the display cannot be used\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestStripWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_strip_wayland.moc"
