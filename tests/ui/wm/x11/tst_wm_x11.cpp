// SPDX-License-Identifier: GPL-3.0-or-later
// The window-manager layer on a real X server (run through xrun.sh): the X
// shape is what the window renders, cut pixels pass the pointer to the window
// below, and keep-above and skip-taskbar reach the window manager.
#include "window_manager.h"
#include "x11/instance_selection.h"
#include "skip_or_fail.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T *reply)
{
    return {reply, &std::free};
}

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    auto reply = own(xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, quint16(qstrlen(name)), name),
                                           nullptr));
    return reply ? reply->atom : 0;
}

std::vector<xcb_atom_t> atomsOf(xcb_window_t window, xcb_window_t property)
{
    auto reply = own(xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

bool hasState(const QWidget &window, const char *state)
{
    const auto states = atomsOf(xcb_window_t(window.winId()), atom("_NET_WM_STATE"));
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

// The X server's bounding shape of the window, as a region in its coordinates.
QRegion xShape(const QWidget &window)
{
    xcb_connection_t *c = connection();
    auto reply = own(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(window.winId()), XCB_SHAPE_SK_BOUNDING), nullptr));
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return region & window.rect();
}

QRegion nonBlackPixels(const QImage &image)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                region += QRect(x, y, 1, 1);
    return region;
}

int darkFringePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.rgb() != qRgb(0, 0, 0) && std::max({c.red(), c.green(), c.blue()}) < 100;
        }
    return count;
}

// The window's top-left corner on the screen, as the X server has it.
QPoint screenOrigin(const QWidget &window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto reply = own(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window.winId()), root, 0, 0), nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

// What the screen shows where the window is: pixels read back from the root.
QImage onScreen(const QWidget &window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QPoint origin = screenOrigin(window);
    auto reply = own(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, qint16(origin.x()), qint16(origin.y()),
                         quint16(window.width()), quint16(window.height()), ~0u),
        nullptr));
    if (!reply || reply->depth != 24)
        return QImage();
    return QImage(xcb_get_image_data(reply.get()), window.width(), window.height(), window.width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

// The window's own picture and the screen agree on every pixel it keeps.
bool screenShowsPicture(const QWidget &window)
{
    const QImage picture = const_cast<QWidget &>(window).grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = onScreen(window);
    if (screen.isNull())
        return false;
    for (const QRect &rect : xShape(window))
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if ((picture.pixel(x, y) & 0xffffff) != (screen.pixel(x, y) & 0xffffff))
                    return false;
    return true;
}

void clickAt(QPoint screen)
{
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(screen.x()),
                                           QString::number(screen.y()), "click", "1"}),
             0);
}

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A black strip with a red bar and anti-aliased text, keyed like the meter.
struct Strip {
    PressCounter window;
    QWidget *bar = new QWidget(&window);
    QLabel *text = new QLabel(QStringLiteral("送信 88.8"), &window);

    // createFirst: the native window exists before the calls, as in the meter.
    explicit Strip(bool createFirst = true)
    {
        window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        window.setGeometry(200, 150, 80, 200);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::black));
        bar->setAutoFillBackground(true);
        bar->setPalette(QPalette(Qt::red));
        bar->setGeometry(20, 150, 20, 30);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->setGeometry(0, 10, 80, 20);
        text->setStyleSheet("color: white; background: black;");
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (createFirst)
            window.winId();
        wm::setSkipTaskbar(&window);
        wm::SetWindowLongW(&window, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED);
        wm::SetLayeredWindowAttributes(&window, 0, 0, wm::LWA_COLORKEY);
        wm::SetWindowPos(&window, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE);
    }
};

}  // namespace

class TestWmX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void xShapeIsTheRenderedImage();
    void cutPixelsPassThePointerOn();
    void theServerRepaintsWhatWasCovered();
    void droppingTheKeyGivesTheWindowBackToQt();
    void keepAboveAndSkipTaskbarReachTheWindowManager_data();
    void keepAboveAndSkipTaskbarReachTheWindowManager();
    void aWindowOffTheTaskbarIsOnEveryWorkspace_data();
    void aWindowOffTheTaskbarIsOnEveryWorkspace();
    void compositorHintsFollowTheColourKey();
    void theInstanceClaimMovesOntoAnotherConnection();
};

void TestWmX11::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        VELKARO_SKIP("needs an X server (run through xrun.sh)");
}

void TestWmX11::xShapeIsTheRenderedImage()
{
    Strip strip;
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QImage image = strip.window.grab().toImage();
    QVERIFY2(darkFringePixels(image) > 0, "the text should be anti-aliased");
    QCOMPARE(xShape(strip.window) ^ nonBlackPixels(image), QRegion());

    // The shape is set before the repaint: right after the call, with no
    // event handled in between, the server already has the new one.
    strip.bar->setGeometry(20, 60, 40, 120);
    strip.text->setText(QStringLiteral("受信"));
    wm::updateColorKeyShape(&strip.window);
    image = strip.window.grab().toImage();
    QCOMPARE(xShape(strip.window) ^ nonBlackPixels(image), QRegion());
}

// The server keeps the strip's picture and paints every exposure itself (the
// program no longer answers them): what a window over the strip hid comes
// back when it goes, and a change of content reaches the screen.
void TestWmX11::theServerRepaintsWhatWasCovered()
{
    Strip strip;
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QVERIFY(wm::drawsPicture(&strip.window));
    QTRY_VERIFY(screenShowsPicture(strip.window));

    QWidget cover(nullptr, Qt::ToolTip | Qt::X11BypassWindowManagerHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::green));
    cover.setGeometry(QRect(screenOrigin(strip.window), strip.window.size()));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTRY_VERIFY(!screenShowsPicture(strip.window));
    cover.hide();
    QTRY_VERIFY(screenShowsPicture(strip.window));

    strip.text->setText(QStringLiteral("受信 12.3"));
    strip.bar->setGeometry(20, 120, 20, 60);
    wm::updateColorKeyShape(&strip.window, QRegion(0, 10, 80, 20) + QRegion(20, 120, 20, 60));
    QTRY_VERIFY(screenShowsPicture(strip.window));
    QCOMPARE(xShape(strip.window) ^ nonBlackPixels(strip.window.grab().toImage()), QRegion());
}

// Without the layered style the window is Qt's again: no shape, no kept
// picture, and Qt paints the whole window, black parts included.
void TestWmX11::droppingTheKeyGivesTheWindowBackToQt()
{
    Strip strip;
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QVERIFY(wm::drawsPicture(&strip.window));
    QTRY_VERIFY(screenShowsPicture(strip.window));

    wm::SetWindowLongW(&strip.window, wm::GWL_EXSTYLE, 0);
    QVERIFY(!wm::drawsPicture(&strip.window));
    QTRY_COMPARE(xShape(strip.window), QRegion(strip.window.rect()));
    strip.text->setText(QStringLiteral("受信 45.6"));  // Qt's own repaint must reach the screen
    QTRY_VERIFY(screenShowsPicture(strip.window));
}

void TestWmX11::cutPixelsPassThePointerOn()
{
    PressCounter below;
    below.setGeometry(150, 100, 200, 300);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    Strip strip;
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QTRY_VERIFY(hasState(strip.window, "_NET_WM_STATE_ABOVE"));
    const QPoint origin = screenOrigin(strip.window);

    clickAt(origin + QPoint(60, 100));  // black: cut
    QTRY_COMPARE(below.presses, 1);
    QCOMPARE(strip.window.presses, 0);
    clickAt(origin + QPoint(30, 165));  // the red bar
    QTRY_COMPARE(strip.window.presses, 1);
    QCOMPARE(below.presses, 1);
}

bool viewable(const QWidget &window)
{
    auto reply = own(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), xcb_window_t(window.winId())), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A window manager handles what clients ask in the order it arrives: once a
// window mapped after the asks is viewable, the asks are done, so a check
// that something did not happen may follow.
bool windowManagerCaughtUp()
{
    QWidget probe;
    probe.setGeometry(10, 10, 20, 20);
    probe.show();
    return QTest::qWaitFor([&] { return viewable(probe); });
}

void TestWmX11::keepAboveAndSkipTaskbarReachTheWindowManager_data()
{
    QTest::addColumn<bool>("createFirst");
    QTest::newRow("native window made before the calls") << true;
    QTest::newRow("native window made at show") << false;
}

void TestWmX11::keepAboveAndSkipTaskbarReachTheWindowManager()
{
    QFETCH(bool, createFirst);
    Strip strip(createFirst);
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    const WId id = strip.window.windowHandle()->winId();
    QTRY_VERIFY(hasState(strip.window, "_NET_WM_STATE_ABOVE"));
    QVERIFY(hasState(strip.window, "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(hasState(strip.window, "_NET_WM_STATE_SKIP_PAGER"));

    // Topmost again on the shown window: still shown, same window, states kept.
    wm::SetWindowPos(&strip.window, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE);
    QVERIFY(windowManagerCaughtUp());
    QVERIFY(strip.window.isVisible());
    QCOMPARE(strip.window.windowHandle()->winId(), id);  // not re-created
    QCOMPARE(strip.window.winId(), id);
    QVERIFY(hasState(strip.window, "_NET_WM_STATE_ABOVE"));
    QVERIFY(hasState(strip.window, "_NET_WM_STATE_SKIP_TASKBAR"));

    // An ordinary window raised later stays below the strip.
    QWidget other;
    other.setGeometry(180, 120, 200, 200);
    other.show();
    other.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    QTRY_VERIFY([&] {
        const auto stack = atomsOf(root, atom("_NET_CLIENT_LIST_STACKING"));  // bottom to top
        const auto a = std::find(stack.begin(), stack.end(), xcb_window_t(other.winId()));
        const auto s = std::find(stack.begin(), stack.end(), xcb_window_t(strip.window.winId()));
        return a != stack.end() && s != stack.end() && s > a;
    }());

    // The window manager drops _NET_WM_STATE on unmap; showing again restores it.
    strip.window.hide();
    QTRY_VERIFY(!hasState(strip.window, "_NET_WM_STATE_SKIP_TASKBAR"));
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QTRY_VERIFY(hasState(strip.window, "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(hasState(strip.window, "_NET_WM_STATE_ABOVE"));
}

// _NET_WM_DESKTOP and the like: format-32 values, read as atomsOf reads atoms.
std::vector<quint32> cardinalsOf(xcb_window_t window, const char *property)
{
    const auto values = atomsOf(window, atom(property));
    return {values.begin(), values.end()};
}

std::vector<quint32> cardinalsOf(const QWidget &window, const char *property)
{
    return cardinalsOf(xcb_window_t(window.winId()), property);
}

// Asks the window manager for workspace desktop and waits until it shows it.
bool switchWorkspace(int desktop)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    if (QProcess::execute("xdotool", {"set_desktop", QString::number(desktop)}) != 0)
        return false;
    return QTest::qWaitFor([&] { return cardinalsOf(root, "_NET_CURRENT_DESKTOP") == std::vector<quint32>{quint32(desktop)}; });
}

void TestWmX11::aWindowOffTheTaskbarIsOnEveryWorkspace_data()
{
    keepAboveAndSkipTaskbarReachTheWindowManager_data();
}

// The strip stays on screen when the workspace changes, an ordinary window
// does not; also after the strip was hidden and shown again.
void TestWmX11::aWindowOffTheTaskbarIsOnEveryWorkspace()
{
    QFETCH(bool, createFirst);
    const std::vector<quint32> everyDesktop{0xFFFFFFFF};
    QWidget ordinary;
    ordinary.setGeometry(400, 150, 100, 100);
    ordinary.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ordinary));
    Strip strip(createFirst);
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QTRY_COMPARE(cardinalsOf(strip.window, "_NET_WM_DESKTOP"), everyDesktop);
    QCOMPARE(cardinalsOf(ordinary, "_NET_WM_DESKTOP"), std::vector<quint32>{0});

    QVERIFY(switchWorkspace(1));
    QTRY_VERIFY(!viewable(ordinary));
    QVERIFY(viewable(strip.window));

    strip.window.hide();
    QTRY_VERIFY(!viewable(strip.window));
    strip.window.show();
    QTRY_VERIFY(viewable(strip.window));
    QVERIFY(switchWorkspace(2));
    QVERIFY(windowManagerCaughtUp());  // the switch is done, unmaps and all
    QVERIFY(viewable(strip.window));
    QCOMPARE(cardinalsOf(strip.window, "_NET_WM_DESKTOP"), everyDesktop);
    QVERIFY(switchWorkspace(0));
    QTRY_VERIFY(viewable(ordinary));
}

// A colour-keyed window asks compositors for no shadow and full opacity;
// dropping the key takes both back, and an alpha of the window's own is
// left as Qt wrote it.
void TestWmX11::compositorHintsFollowTheColourKey()
{
    const std::vector<quint32> noFrame{0, 0, 0, 0}, opaque{0xFFFFFFFF};
    Strip strip;
    QCOMPARE(cardinalsOf(strip.window, "_GTK_FRAME_EXTENTS"), noFrame);  // before the first map
    QCOMPARE(cardinalsOf(strip.window, "_NET_WM_WINDOW_OPACITY"), opaque);
    strip.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.window));
    QCOMPARE(cardinalsOf(strip.window, "_GTK_FRAME_EXTENTS"), noFrame);

    wm::SetWindowLongW(&strip.window, wm::GWL_EXSTYLE, 0);
    QVERIFY(cardinalsOf(strip.window, "_GTK_FRAME_EXTENTS").empty());
    QVERIFY(cardinalsOf(strip.window, "_NET_WM_WINDOW_OPACITY").empty());

    wm::SetWindowLongW(&strip.window, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED);
    wm::SetLayeredWindowAttributes(&strip.window, 0, 128, wm::LWA_COLORKEY | wm::LWA_ALPHA);
    QCOMPARE(cardinalsOf(strip.window, "_GTK_FRAME_EXTENTS"), noFrame);
    QTRY_COMPARE(cardinalsOf(strip.window, "_NET_WM_WINDOW_OPACITY").size(), std::size_t(1));
    QVERIFY(cardinalsOf(strip.window, "_NET_WM_WINDOW_OPACITY").front() < 0x90000000u);
}

// The claim taken on a connection of its own moves onto another one (Qt's,
// in the program): a later start still finds it held, its owner is now a
// window of that connection, and it is free again once that connection ends.
void TestWmX11::theInstanceClaimMovesOntoAnotherConnection()
{
    using wm::x11::InstanceSelection;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray name = "_VELKARO_TEST_CLAIM_" + QByteArray::number(QCoreApplication::applicationPid());
    InstanceSelection first;
    QCOMPARE(first.acquire(display, name), InstanceSelection::Outcome::Acquired);
    xcb_connection_t *target = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(target));
    first.moveTo(target);
    QVERIFY(first.held());

    InstanceSelection second;
    QCOMPARE(second.acquire(display, name), InstanceSelection::Outcome::HeldElsewhere);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        target, xcb_intern_atom(target, 1, quint16(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(target, xcb_get_selection_owner(target, atom->atom), nullptr);
    QVERIFY(owner);
    const xcb_setup_t *setup = xcb_get_setup(target);
    QCOMPARE(owner->owner & ~setup->resource_id_mask, setup->resource_id_base);
    std::free(owner);
    std::free(atom);

    xcb_disconnect(target);
    QCOMPARE(second.acquire(display, name), InstanceSelection::Outcome::Acquired);
}

QTEST_MAIN(TestWmX11)
#include "tst_wm_x11.moc"
