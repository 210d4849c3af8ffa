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
#include "window_rig.h"
#include "window_state.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

// What Qt renders of the window at device pixels, keyed as the layer's buffer is.
QImage rendered(QWidget& window, qreal scale)
{
    QImage image(window.size() * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDevicePixelRatio(scale);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    image.setDevicePixelRatio(1);
    return image;
}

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

QString describeRegion(const QRegion& region)
{
    const QRect b = region.boundingRect();
    return QStringLiteral("%1 rectangles within %2,%3 %4x%5").arg(region.rectCount()).arg(b.x()).arg(b.y())
        .arg(b.width()).arg(b.height());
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

void TestStripWayland::layerPictureIsQtsPicture_data()
{
    QTest::addColumn<QString>("send");
    QTest::addColumn<QString>("receive");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("sendBar");
    QTest::newRow("small values") << "0.00" << "1.23" << "KB" << 0;
    QTest::newRow("tens and hundreds") << "47.0" << "123" << "MB" << 470;
    QTest::newRow("full") << "999" << "8.88" << "B" << 9990;
}

void TestStripWayland::layerPictureIsQtsPicture()
{
    QFETCH(QString, send);
    QFETCH(QString, receive);
    QFETCH(QString, unit);
    QFETCH(int, sendBar);
    UiRig rig;
    rig.writeConfig("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=1500\r\nWindowY=150\r\n");
    rig.dialog->Load();
    rig.dialog->Timer1.stop();  // the test writes the values
    Form1& meter = rig.meter();
    QVERIFY(wm::drawsPicture(&meter));
    const QString family = QFontInfo(meter.Label1->font()).family();
    QVERIFY2(family.startsWith(qEnvironmentVariable("VELKARO_EXPECTED_FONT")), qPrintable(family));
    auto* layer = dynamic_cast<wm::wayland::LayerWindow*>(wm::WindowState::find(&meter)->native.get());
    QVERIFY(layer);

    // A first tick at design places, then the row's values.
    meter.setValue(meter::Way::Send, QStringLiteral("8.88"));
    meter.contentChanged();
    meter.setValue(meter::Way::Send, send);
    meter.setValue(meter::Way::Receive, receive);
    meter.setSendUnitLabel(unit);
    meter.setBar(meter::Way::Send, {10000 - sendBar, sendBar});
    meter.setBar(meter::Way::Receive, {10000 - 1230, 1230});
    meter.contentChanged();

    const int scale = layer->scale();
    QCOMPARE(scale, qEnvironmentVariableIntValue("VELKARO_EXPECTED_SCALE"));
    const QImage qt = rendered(meter, scale);
    const QImage expected = keyedOut(qt);
    QCOMPARE(layer->picture().size(), expected.size());
    QVERIFY(layer->picture() == expected);
    QRegion input;
    for (const QRect& rect : layer->inputRects())
        input += rect;
    QCOMPARE(describeRegion(input ^ wm::colorKeyRegion(qt, qRgb(0, 0, 0))), describeRegion(QRegion()));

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
