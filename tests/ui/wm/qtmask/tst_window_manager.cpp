// SPDX-License-Identifier: GPL-3.0-or-later
// The window-manager calls on widgets, without an X server: the colour-key
// mask follows the rendered content, and keep-above never hides the window.
#include "window_manager.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

// A black window with one red bar, like the meter strip in small.
struct KeyedWindow {
    QWidget window;
    QWidget *bar = new QWidget(&window);

    KeyedWindow()
    {
        window.resize(40, 40);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::black));
        bar->setAutoFillBackground(true);
        bar->setPalette(QPalette(Qt::red));
        bar->setGeometry(10, 10, 5, 5);
    }
    void makeKeyed()
    {
        wm::SetWindowLongW(&window, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED);
        wm::SetLayeredWindowAttributes(&window, 0, 0, wm::LWA_COLORKEY);
    }
};

bool sameArea(const QRegion &a, const QRegion &b)
{
    return (a ^ b).isEmpty();
}

}  // namespace

class TestWindowManager : public QObject {
    Q_OBJECT
private slots:
    void styleAndAttributeResults();
    void maskFollowsContent();
    void changedPartsOnlyGiveTheFullShape();
    void allKeyColourCutsEverything();
    void droppingTheLayeredStyleShowsTheWholeWindow();
    void topmostKeepsAShownWindowShown();
};

void TestWindowManager::styleAndAttributeResults()
{
    QWidget window;
    QVERIFY(!wm::SetLayeredWindowAttributes(&window, 0, 0, wm::LWA_COLORKEY));  // not layered yet
    QCOMPARE(wm::SetWindowLongW(&window, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED), 0);
    QCOMPARE(wm::SetWindowLongW(&window, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED), wm::WS_EX_LAYERED);
    QCOMPARE(wm::SetWindowLongW(&window, -16, 0), 0);  // only the extended style is kept
    QVERIFY(wm::SetLayeredWindowAttributes(&window, 0, 0, wm::LWA_COLORKEY));
    QVERIFY(!wm::SetWindowPos(nullptr, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE));
}

void TestWindowManager::maskFollowsContent()
{
    KeyedWindow w;
    w.makeKeyed();
    QVERIFY(sameArea(w.window.mask(), QRegion(10, 10, 5, 5)));
    // The bar grows into pixels the mask cut before: they must come back.
    w.bar->setGeometry(5, 20, 30, 15);
    wm::updateColorKeyShape(&w.window);
    QVERIFY(sameArea(w.window.mask(), QRegion(5, 20, 30, 15)));
    // Another key colour: the red goes, the black stays.
    QVERIFY(wm::SetLayeredWindowAttributes(&w.window, 0x000000FF, 0, wm::LWA_COLORKEY));
    QVERIFY(sameArea(w.window.mask(), QRegion(0, 0, 40, 40) - QRegion(5, 20, 30, 15)));
}

void TestWindowManager::changedPartsOnlyGiveTheFullShape()
{
    KeyedWindow w;
    w.makeKeyed();
    QWidget *second = new QWidget(&w.window);
    second->setAutoFillBackground(true);
    second->setPalette(QPalette(Qt::blue));
    second->setGeometry(25, 5, 8, 8);
    wm::updateColorKeyShape(&w.window);
    // The bar shrinks and moves down, the blue block stays: only the bar's old
    // and new places are redrawn, and the shape must equal a full scan's.
    const QRect before = w.bar->geometry();
    w.bar->setGeometry(10, 30, 5, 3);
    wm::updateColorKeyShape(&w.window, QRegion(before) ^ QRegion(w.bar->geometry()));
    QVERIFY(sameArea(w.window.mask(), QRegion(10, 30, 5, 3) + QRegion(25, 5, 8, 8)));
    // A full scan after the partial one still agrees.
    wm::updateColorKeyShape(&w.window);
    QVERIFY(sameArea(w.window.mask(), QRegion(10, 30, 5, 3) + QRegion(25, 5, 8, 8)));
}

void TestWindowManager::allKeyColourCutsEverything()
{
    KeyedWindow w;
    w.makeKeyed();
    w.bar->hide();
    wm::updateColorKeyShape(&w.window);
    // An empty mask would mean "no shape", the whole window shown.
    QVERIFY(!w.window.mask().isEmpty());
    QVERIFY(!w.window.mask().intersects(w.window.rect()));
    w.bar->show();
    wm::updateColorKeyShape(&w.window);
    QVERIFY(sameArea(w.window.mask(), QRegion(10, 10, 5, 5)));
}

void TestWindowManager::droppingTheLayeredStyleShowsTheWholeWindow()
{
    KeyedWindow w;
    w.makeKeyed();
    QVERIFY(!w.window.mask().isEmpty());
    wm::SetWindowLongW(&w.window, wm::GWL_EXSTYLE, 0);
    QVERIFY(w.window.mask().isEmpty());
    wm::updateColorKeyShape(&w.window);  // no longer keyed: leaves the window alone
    QVERIFY(w.window.mask().isEmpty());
}

void TestWindowManager::topmostKeepsAShownWindowShown()
{
    KeyedWindow before;
    wm::SetWindowPos(&before.window, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE);
    QVERIFY(before.window.windowFlags() & Qt::WindowStaysOnTopHint);

    KeyedWindow shown;
    shown.window.move(30, 40);
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    const WId id = shown.window.windowHandle()->winId();
    wm::SetWindowPos(&shown.window, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE);
    QVERIFY(shown.window.isVisible());
    QCOMPARE(shown.window.windowHandle()->winId(), id);  // the native window was not re-created
    QVERIFY(shown.window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(shown.window.pos(), QPoint(30, 40));
}

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
