// SPDX-License-Identifier: GPL-3.0-or-later
// The real strip on a real X server (run through xrun.sh, once per font
// setup and screen scale): the server draws it from glyph sets and fills,
// and what shows must be what Qt renders of it, pixel for pixel and shape
// for shape (what the Qt-mask fallback would show), every glyph whole and
// crisp on screen inside the rows of its label that show, and no black
// pixel left inside the shape (the orange corner's diagonal included).
#include "color_key_region.h"
#include "form1.h"
#include "ink.h"
#include "platform_setup.h"
#include "scene.h"
#include "window_manager.h"
#include "strip_fixture.h"
#include "window_rig.h"
#include "skip_or_fail.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T* reply)
{
    return {reply, &std::free};
}

xcb_connection_t* connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }
xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }

void syncWithServer() { std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr)); }

// The window's bounding shape in its own device pixels.
QRegion xShape(const QWidget& window)
{
    auto reply = own(xcb_shape_get_rectangles_reply(
        connection(), xcb_shape_get_rectangles(connection(), xcb_window_t(window.winId()), XCB_SHAPE_SK_BOUNDING),
        nullptr));
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return region;
}

// What the screen shows over the window, in its device pixels.
QImage onScreen(const QWidget& window, const QSize& device)
{
    auto at = own(xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), xcb_window_t(window.winId()), root(), 0, 0), nullptr));
    if (!at)
        return QImage();
    auto reply = own(xcb_get_image_reply(
        connection(),
        xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, root(), at->dst_x, at->dst_y, quint16(device.width()),
                      quint16(device.height()), ~0u),
        nullptr));
    if (!reply || reply->depth != 24)
        return QImage();
    return QImage(xcb_get_image_data(reply.get()), device.width(), device.height(), device.width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

}  // namespace

class TestStripX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serverPictureIsQtsPicture_data();
    void serverPictureIsQtsPicture();
};

void TestStripX11::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        VELKARO_SKIP("needs an X server (run through xrun.sh)");
    ui::installFontSubstitutes();
}

void TestStripX11::serverPictureIsQtsPicture_data() { strip_fixture::addRows(); }

void TestStripX11::serverPictureIsQtsPicture()
{
    UiRig rig;
    Form1& meter = strip_fixture::load(rig);
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QVERIFY(wm::drawsPicture(&meter));
    const QString family = QFontInfo(meter.Label1->font()).family();
    const QString expected = qEnvironmentVariable("VELKARO_EXPECTED_FONT");
    QVERIFY2(family.startsWith(expected), qPrintable(family));

    strip_fixture::showRow(meter);
    syncWithServer();

    const qreal scale = meter.devicePixelRatioF();
    const QImage picture = strip_fixture::rendered(meter, scale);
    const QRegion kept = wm::colorKeyRegion(picture, qRgb(0, 0, 0));
    QTRY_COMPARE(strip_fixture::describeRegion(xShape(meter) ^ kept), strip_fixture::describeRegion(QRegion()));
    // The window manager's frame takes the new shape when it has read the
    // shape event, a moment after the window itself: wait for the screen.
    QImage screen;
    const auto firstDifference = [&]() -> QString {
        screen = onScreen(meter, picture.size());
        if (screen.isNull())
            return QStringLiteral("no screen image");
        for (const QRect& rect : kept)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if ((screen.pixel(x, y) & 0xffffff) != (picture.pixel(x, y) & 0xffffff))
                        return QStringLiteral("the screen differs at %1,%2: %3, Qt renders %4")
                            .arg(x).arg(y).arg(screen.pixel(x, y) & 0xffffff, 6, 16)
                            .arg(picture.pixel(x, y) & 0xffffff, 6, 16);
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(firstDifference(), QString(), 5000);

    // Every glyph whole on screen: its ink lies in the rows of the label that
    // show (down to where the label below starts), and there the pixels of
    // the label's text colour are exactly the ink of its glyphs.
    wm::Scene scene;
    scene.reset(scale, QRect(QPoint(), picture.size()));
    QVERIFY(wm::describeWindow(meter, scene));
    const struct {
        QLabel* label;
        QLabel* below;
    } column[] = {{meter.Label2, meter.sendLabelUnit}, {meter.sendLabelUnit, meter.Label4}, {meter.Label4, nullptr},
                  {meter.Label1, meter.getLabelUnit}, {meter.getLabelUnit, meter.Label3}, {meter.Label3, nullptr}};
    for (const auto& [label, below] : column) {
        const QRect box = wm::Scene::toDevice(label->geometry(), scale);
        QRect shown = label->geometry();
        if (below)
            shown.setBottom(below->geometry().top() - 1);
        const QRect rows = wm::Scene::toDevice(shown, scale);
        QRegion ink;
        int glyphs = 0;
        for (const wm::SceneItem& item : scene.items())
            if (item.face && item.rect == box) {
                ++glyphs;
                QVERIFY2(rows.contains(item.ink->box.translated(item.at)), qPrintable(label->objectName()));
                for (const QRect& r : item.ink->rects)
                    ink += r.translated(item.at);
            }
        QCOMPARE(glyphs, int(label->text().size()));
        const QRgb colour = label->palette().color(QPalette::WindowText).rgb() & 0xffffff;
        QRegion drawn;
        const QRect seen = rows & box;
        for (int y = seen.top(); y <= seen.bottom(); ++y)
            for (int x = seen.left(); x <= seen.right(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == colour)
                    drawn += QRect(x, y, 1, 1);
        QVERIFY2((drawn ^ ink).isEmpty(), qPrintable(label->objectName() + QStringLiteral(": ")
                                                     + strip_fixture::describeRegion(drawn ^ ink)));
    }
}

QTEST_MAIN(TestStripX11)
#include "tst_strip_x11.moc"
