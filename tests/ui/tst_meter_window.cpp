// SPDX-License-Identifier: GPL-3.0-or-later
// The meter strip: its controls, the mouse (press, drag, labels that swallow),
// the popup menu's three commands and the version box's life.
#include "form2.h"
#include "window_rig.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// Drives the meter strip, its menu and the two dialogs through a rig that is loaded before a test
// touches it. Each in-process test builds a rig of its own, so positions, units and open menus do
// not carry over between rows. Mouse tests send events straight to a widget and then read back
// position, signals and menu visibility. Positions are held in twips, 15 to a pixel, while widget
// geometry is in pixels. Two event filters count what reaches the windows without changing it. The
// last test runs this same binary again as a child, which main sends down a separate path.
std::unique_ptr<UiRig> started()
{
    auto rig = std::make_unique<UiRig>();
    // The result of Load() is dropped here, so a start that stopped early shows up only in the
    // assertions of the calling test.
    rig->dialog->Load();
    return rig;
}

// Counts the close requests the program's three windows receive.
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    // Installed on the application object, so events for all kinds of objects pass through, not
    // just those of one window.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // The casts keep the count to the three widget classes. Menus, message boxes and the
        // QWindow objects behind the widgets can receive close events too, and would inflate it.
        const bool ours = qobject_cast<fIfTable*>(target) || qobject_cast<Form1*>(target) ||
                          qobject_cast<Form2*>(target);
        if (ours && event->type() == QEvent::Close)
            ++closes;
        // False lets the event travel on, so the counting cannot alter how a window reacts to
        // being closed.
        return false;
    }
};

// Counts the layout requests a window receives.
class LayoutRequestCounter : public QObject {
public:
    int requests = 0;

protected:
    // Installed on a single window, so the target needs no check; requests to its child widgets do
    // not come through here.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++requests;
        return false;
    }
};

// Integer division drops the remainder: twips (1000, 10540) become pixel (66, 702), still inside
// the 68 x 704 strip.
QPoint pixels(int xTwips, int yTwips) { return QPoint(xTwips / 15, yTwips / 15); }

}  // namespace

// Qt Test runs the private slots in declaration order and takes a slot's rows from the slot of the
// same name ending in _data. A renamed test therefore needs its _data partner renamed with it.
class MeterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void windowAndMenu();
    void newValuesPostNoLayoutRequest();
    void press_data();
    void press();
    void dragMovesWithPointer_data();
    void dragMovesWithPointer();
    void pressOnLabelIsSwallowed_data();
    void pressOnLabelIsSwallowed();
    void menuChoosesWithLeftButtonOnly_data();
    void menuChoosesWithLeftButtonOnly();
    void settingsCommand_data();
    void settingsCommand();
    void versionBoxLifecycle();
    void versionCommandRestoresMinimisedBox();
    void exitSavesWithoutClosing();
    void exitEndsTheProcess_data();
    void exitEndsTheProcess();
};

// Two columns stand 32 pixels apart, red for sending at x 0 and blue for receiving at x 32. Tops
// are 10 apart but heights are 11, so neighbours share one pixel row: 668 + 11 = 679, one past the
// next top at 678. The value labels are expected empty because nothing has set a value after
// loading.
void MeterWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("caption");
    const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
    QTest::newRow("Label2") << "Label2" << QRect(0, 668, 27, 11) << black << red << QStringLiteral(u"ＭＳ Ｐ明朝") << "";
    QTest::newRow("sendLabelUnit") << "sendLabelUnit" << QRect(0, 678, 27, 11) << black << red << QStringLiteral(u"ＭＳ ゴシック")
                                   << "KB";
    QTest::newRow("Label4") << "Label4" << QRect(0, 688, 27, 11) << QColor(255, 192, 192) << red
                            << QStringLiteral(u"ＭＳ Ｐゴシック") << QStringLiteral(u"送信");
    QTest::newRow("Label1") << "Label1" << QRect(32, 668, 27, 11) << black << blue << QStringLiteral(u"ＭＳ Ｐ明朝") << "";
    QTest::newRow("getLabelUnit") << "getLabelUnit" << QRect(32, 678, 27, 11) << black << blue << QStringLiteral(u"ＭＳ ゴシック")
                                  << "KB";
    QTest::newRow("Label3") << "Label3" << QRect(32, 688, 27, 11) << QColor(192, 255, 255) << blue
                            << QStringLiteral(u"ＭＳ Ｐゴシック") << QStringLiteral(u"受信");
}

void MeterWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(QString, family);
    QFETCH(QString, caption);
    auto rig = started();
    // The lookup goes by object name, so renaming a label's object breaks the test even if the
    // member keeps its name.
    auto* label = rig->meter().findChild<QLabel*>(name);
    // QVERIFY leaves the function on failure, which keeps a null label from being dereferenced
    // below.
    QVERIFY(label);
    QCOMPARE(label->geometry(), pixels);
    QCOMPARE(label->palette().color(QPalette::Window), background);
    QCOMPARE(label->palette().color(QPalette::WindowText), text);
    // QFont::family() gives the family that was asked for, not the one the system substituted, so
    // the row passes on a machine without these fonts.
    QCOMPARE(label->font().family(), family);
    QCOMPARE(label->font().pointSizeF(), 8.25);
    QVERIFY(!label->font().bold() && !label->font().italic() && !label->font().underline());
    // Only the horizontal centring bit is tested; the vertical alignment is left open.
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QCOMPARE(label->text(), caption);
}

void MeterWindowTest::windowAndMenu()
{
    auto rig = started();
    Form1& m = rig->meter();
    QCOMPARE(m.size(), QSize(68, 704));
    QVERIFY(m.windowFlags() & Qt::FramelessWindowHint);
    // Window types share bits: Qt::Tool contains those of Qt::Dialog and Qt::Popup. Masking and
    // comparing the whole value tells them apart, where a plain bit test like the one for the
    // frameless hint would not.
    QCOMPARE(m.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(m.palette().color(QPalette::Window), QColor(Qt::black));
    // The blue bar stands above the blue receive column and the red one above the red send column;
    // each is 13 pixels wide over labels of 27.
    QCOMPARE(m.Shape1->geometry(), QRect(39, 656, 13, 10));  // design place until the first tick
    QCOMPARE(m.Shape2->geometry(), QRect(7, 656, 13, 10));
    QCOMPARE(m.Shape1->palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(m.Shape2->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Line1's orange corner is the strip's own paint.
    const QImage image = m.grab().toImage();
    // Pixel (67, 703) is the last one of a 68 x 704 window.
    QCOMPARE(image.pixelColor(67, 703), QColor(255, 128, 0));
    // This point lies right of the label columns, which end at x 58, and above the bars, so only
    // the window's background can show there.
    QCOMPARE(image.pixelColor(60, 650), QColor(Qt::black));

    QCOMPARE(m.mnMenu->title(), QStringLiteral(u"メニュー"));
    const QList<QAction*> items = m.mnMenu->actions();
    // Separators count as actions: three commands and two separators make five, with the commands
    // at 0, 2 and 4.
    QCOMPARE(items.size(), 5);
    // text() returns the raw string, so the mnemonic marker is part of the comparison.
    QCOMPARE(items[0]->text(), QStringLiteral(u"設定(&C)..."));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報(&V)..."));
    QVERIFY(items[3]->isSeparator());
    QCOMPARE(items[4]->text(), QStringLiteral(u"終了(&X)"));

    // A window manager's close request (Alt+F4) would leave the program with
    // no window at all: the strip stays.
    closeFromWindowManager(m);
    QVERIFY(m.isVisible());
}

void MeterWindowTest::press_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("dragSet");
    QTest::addColumn<bool>("menu");
    QTest::newRow("left sets the drag origin") << int(Qt::LeftButton) << true << false;
    QTest::newRow("right opens the menu only") << int(Qt::RightButton) << false << true;
    QTest::newRow("middle only raises") << int(Qt::MiddleButton) << false << false;
}

// Every press on the window raises it; the bar passes presses to the window.
void MeterWindowTest::press()
{
    QFETCH(int, button);
    QFETCH(bool, dragSet);
    QFETCH(bool, menu);
    auto rig = started();
    Form1& m = rig->meter();
    // A known origin other than the expected result tells "left untouched" apart from "set". The
    // bar's rectangle (39, 656, 13, 10) has its centre at pixel (45, 660), so a left press must
    // change (15, 30) to (675, 9900) twips.
    m.dragX = 15;
    m.dragY = 30;
    QSignalSpy raised(&m, &Form1::raisedToTop);
    const QPoint onBar = m.Shape1->geometry().center();
    QTest::mousePress(&m, Qt::MouseButton(button), {}, onBar);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(QPointF(m.dragX, m.dragY), dragSet ? QPointF(onBar) * 15 : QPointF(15, 30));
    QCOMPARE(m.mnMenu->isVisible(), menu);
    // The right-button row leaves the popup open; it is hidden before the release so that it
    // cannot act on it. In the other rows this does nothing.
    m.mnMenu->hide();
    QTest::mouseRelease(&m, Qt::MouseButton(button), {}, onBar);
}

// A tick's new texts must not ask the shown strip for a layout pass: each
// request is a posted event, a second wakeup of the loop every second.
void MeterWindowTest::newValuesPostNoLayoutRequest()
{
    auto rig = started();
    Form1& m = rig->meter();
    m.show();
    // Delivers what loading and showing have already queued. Without this, those requests would
    // arrive after the filter is installed and be counted as the tick's.
    QCoreApplication::sendPostedEvents();
    LayoutRequestCounter counter;
    m.installEventFilter(&counter);
    for (const meter::Way way : meter::kWays)
        m.setValue(way, QStringLiteral("12.5"));
    m.contentChanged();
    // A layout request is only posted, so the queue has to be emptied here before the count means
    // anything.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(counter.requests, 0);
    QCOMPARE(m.findChild<QLabel*>("Label1")->text(), QStringLiteral("12.5"));
    // The new text must also leave the label at its design rectangle instead of resizing it to
    // fit.
    QCOMPARE(m.findChild<QLabel*>("Label1")->geometry(), QRect(32, 668, 27, 11));
}

void MeterWindowTest::dragMovesWithPointer_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<QPoint>("lag");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left alone") << int(Qt::LeftButton) << QPoint() << true;
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << QPoint() << false;
    QTest::newRow("no button") << int(Qt::NoButton) << QPoint() << false;
    // The event was made while the window still stood 10, 5 further on: its
    // window-relative place is off by that much, its place on the screen is not.
    QTest::newRow("motion made before the last move landed") << int(Qt::LeftButton) << QPoint(10, 5) << true;
}

void MeterWindowTest::dragMovesWithPointer()
{
    QFETCH(int, held);
    QFETCH(QPoint, lag);
    QFETCH(bool, moves);
    auto rig = started();
    Form1& m = rig->meter();
    // A fixed start gives the expected numbers: (300, 20) plus the step (-40, 25) is (260, 45).
    m.move(300, 20);
    const QPoint corner = pixels(1000, 10540);  // on Line1's triangle
    QTest::mousePress(&m, Qt::LeftButton, {}, corner);
    const QPoint step(-40, 25);
    // Built by hand because the window-relative and screen positions have to disagree in the lag
    // row. There the local point is (16, 722) while the screen point is (326, 747). Taking the
    // grabbed corner (66, 702) from the screen point gives (260, 45); working from the local point
    // would end 10, 5 short.
    QMouseEvent move(QEvent::MouseMove, QPointF(corner + step - lag), m.mapToGlobal(QPointF(corner + step)),
                     Qt::NoButton, Qt::MouseButtons::fromInt(held), {});
    QApplication::sendEvent(&m, &move);
    QCOMPARE(m.pos(), moves ? QPoint(260, 45) : QPoint(300, 20));
    // Holds for refused moves as well: the twips always follow the window's real place, (260, 45)
    // giving (3900, 675).
    QCOMPARE(m.positionTwips(), QPointF(m.pos()) * 15);
}

void MeterWindowTest::pressOnLabelIsSwallowed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("button");
    QTest::newRow("caption tile, right") << "Label3" << int(Qt::RightButton);
    QTest::newRow("caption tile, left") << "Label4" << int(Qt::LeftButton);
    QTest::newRow("unit text, left") << "getLabelUnit" << int(Qt::LeftButton);
    QTest::newRow("value text, middle") << "Label2" << int(Qt::MiddleButton);
}

// Qt offers a mouse event that a widget ignores to its parent. The labels therefore have to hold
// back both the press and the move, or the strip would raise itself, open its menu or start a
// drag.
void MeterWindowTest::pressOnLabelIsSwallowed()
{
    QFETCH(QString, name);
    QFETCH(int, button);
    auto rig = started();
    Form1& m = rig->meter();
    m.move(300, 20);
    auto* label = m.findChild<QLabel*>(name);
    QSignalSpy raised(&m, &Form1::raisedToTop);
    QTest::mousePress(label, Qt::MouseButton(button), {}, label->rect().center());
    // A move with the button still held follows the press, since a strip that had received either
    // one could be dragged from here.
    QMouseEvent move(QEvent::MouseMove, QPointF(label->rect().center() + QPoint(-20, -20)),
                     label->mapToGlobal(QPointF(label->rect().center())), Qt::NoButton,
                     Qt::MouseButton(button), {});
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::MouseButton(button), {}, label->rect().center());
    QCOMPARE(raised.count(), 0);
    // A fresh rig starts with its drag origin at 0, 0, so any other value means the press got
    // through.
    QCOMPARE(QPointF(m.dragX, m.dragY), QPointF(0, 0));
    QVERIFY(!m.mnMenu->isVisible());
    QCOMPARE(m.pos(), QPoint(300, 20));
}

void MeterWindowTest::menuChoosesWithLeftButtonOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("left chooses") << int(Qt::LeftButton) << true;
    QTest::newRow("right does not") << int(Qt::RightButton) << false;
    QTest::newRow("middle does not") << int(Qt::MiddleButton) << false;
}

// The menu opens on a right press; letting that button go over an item (or
// clicking one with it) must not run the item's command.
void MeterWindowTest::menuChoosesWithLeftButtonOnly()
{
    QFETCH(int, button);
    QFETCH(bool, chosen);
    auto rig = started();
    Form1& m = rig->meter();
    // The menu is opened the way a user does it, by a right press on the strip itself, because one
    // on a label would be swallowed.
    QTest::mousePress(&m, Qt::RightButton, {}, pixels(1000, 10540));
    QVERIFY(m.mnMenu->isVisible());
    QSignalSpy triggered(m.mnVersion, &QAction::triggered);
    // actionGeometry() is relative to the menu, the same coordinates mouseClick() expects for that
    // widget.
    const QPoint item = m.mnMenu->actionGeometry(m.mnVersion).center();
    QTest::mouseClick(m.mnMenu, Qt::MouseButton(button), {}, item);
    QCOMPARE(triggered.count(), chosen ? 1 : 0);
    // A refused click must also leave the menu open, so the user can still choose with the left
    // button.
    QCOMPARE(m.mnMenu->isVisible(), !chosen);
    QCOMPARE(m.versionBox() != nullptr, chosen);
    m.mnMenu->hide();
}

// The receive unit decides first. An empty one matches no list entry, so the open choices B and MB
// stay and the adapter is not touched. With a valid receive unit both lists are set, and an
// unknown adapter such as gone0 only leaves the adapter list where it was.
void MeterWindowTest::settingsCommand_data()
{
    QTest::addColumn<QString>("getUnit");
    QTest::addColumn<QString>("ifName");
    QTest::addColumn<QString>("receive");  // lists afterwards
    QTest::addColumn<QString>("send");
    QTest::addColumn<QString>("adapter");
    QTest::newRow("applied settings put back") << "MB" << "veth1" << "MB" << "B" << "veth1";
    QTest::newRow("receive unit no item: no list changes") << "" << "veth1" << "B" << "MB" << "veth0";
    QTest::newRow("adapter not listed: units set") << "KB" << "gone0" << "KB" << "B" << "veth0";
}

void MeterWindowTest::settingsCommand()
{
    QFETCH(QString, getUnit);
    QFETCH(QString, ifName);
    QFETCH(QString, receive);
    QFETCH(QString, send);
    QFETCH(QString, adapter);
    auto rig = started();
    fIfTable& d = *rig->dialog;
    // The dialog is open with unapplied choices when the command comes.
    rig->meter().settingsCommand();
    // These picks differ from the applied units, so the final texts show whether the second
    // command overwrote them.
    d.Combo1->setText(QStringLiteral("B"));
    d.Combo2->setText(QStringLiteral("MB"));
    // The applied state is changed directly, without pressing the dialog's button, so that the
    // command is the only thing that can carry it into the lists.
    rig->state.getUnit = getUnit;
    rig->state.sendUnit = QStringLiteral("B");
    rig->state.ifName = ifName;
    rig->meter().mnConfig->trigger();
    QVERIFY(d.isVisible());
    QCOMPARE(d.Combo1->text(), receive);
    QCOMPARE(d.Combo2->text(), send);
    QCOMPARE(d.cboIfName->text(), adapter);
}

void MeterWindowTest::versionBoxLifecycle()
{
    auto rig = started();
    Form1& m = rig->meter();
    // The box is created on first use; loading the strip alone must not make one.
    QVERIFY(!m.versionBox());
    m.mnVersion->trigger();
    m.mnVersion->trigger();
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Two commands must share one box. The search covers the whole process, so a box outliving an
    // earlier test's rig would be counted too.
    QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return qobject_cast<Form2*>(w); }), 1);
    // QPointer turns null when its widget is destroyed, which lets the checks below tell a hidden
    // box from a deleted one.
    QPointer<Form2> box = m.versionBox();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(box->size(), QSize(354, 103));
    QCOMPARE(box->Frame1->title(), QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(box->Label1->text(), QStringLiteral("Velkaro ver1.0"));
    QVERIFY(box->Label1->font().bold());
    QCOMPARE(box->Label1->font().pointSizeF(), 11.25);
    // The text has to fit the label's 1830 twips, which are 122 pixels.
    QVERIFY(box->Label2->sizeHint().width() <= 1830 / 15);
    QCOMPARE(box->Picture1->pixmap().size(), QSize(32, 32));
    QVERIFY(box->Command1->isDefault());

    // Esc is bound to nothing; Enter presses OK: hidden, still the same box.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(box && box->isVisible());
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box && !box->isVisible());
    m.mnVersion->trigger();
    QCOMPARE(m.versionBox(), box.data());

    // The close box destroys it; the next show makes a new one, loaded again.
    closeFromWindowManager(*box);
    // Polls with the event loop running, because the deletion may only happen once control is back
    // there.
    QTRY_VERIFY(!box);
    m.mnVersion->trigger();
    QVERIFY(m.versionBox() && m.versionBox()->isVisible());
    // The second box must have its texts filled in again, not merely exist.
    QCOMPARE(m.versionBox()->Label1->text(), QStringLiteral("Velkaro ver1.0"));
}

// A window manager may let the user minimise the box despite its hints.
void MeterWindowTest::versionCommandRestoresMinimisedBox()
{
    auto rig = started();
    Form1& m = rig->meter();
    m.mnVersion->trigger();
    QPointer<Form2> box = m.versionBox();
    // Sets the minimised state directly, in place of a window manager doing so.
    box->setWindowState(Qt::WindowMinimized);
    QVERIFY(box->isMinimized());
    m.mnVersion->trigger();
    QCOMPARE(m.versionBox(), box.data());
    QVERIFY(box->isVisible());
    // Qt still reports a minimised window as visible, so the check above cannot prove by itself
    // that the box was restored.
    QVERIFY(!box->isMinimized());
}

void MeterWindowTest::exitSavesWithoutClosing()
{
    auto rig = started();
    rig->meter().mnConfig->trigger();
    rig->meter().mnVersion->trigger();
    // In twips this is -40 * 15 = -600 and 3000 * 15 = 45000, the numbers expected in the file
    // below.
    rig->meter().move(-40, 3000);  // off the screen: saved as it is
    CloseCounter closes;
    // Installed only after all three windows are up, so just the exit command is watched.
    qApp->installEventFilter(&closes);
    rig->meter().mnEnd->trigger();
    qApp->removeEventFilter(&closes);
    // The rig records the exit code, which lets the test go on after the command and read the
    // file.
    QCOMPARE(rig->endedWith, 0);
    QCOMPARE(closes.closes, 0);
    QCOMPARE(rig->readConfig(), QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=-600\r\nWindowY=45000"));
}

void MeterWindowTest::exitEndsTheProcess_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("saved") << true;
    QTest::newRow("cannot save: the user is told") << false;
}

// The real end of the program, in a child process running this test's own
// binary with --exit-child (see main below).
void MeterWindowTest::exitEndsTheProcess()
{
    QFETCH(bool, writable);
    QTemporaryDir dir;
    // A directory with the settings file's name cannot be opened as a file. Unlike removed write
    // permission, this also stops a user with root rights.
    if (!writable)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-child"), dir.path()});
    QVERIFY(child.waitForFinished(20000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("closes=0")), qPrintable(out));
    if (writable) {
        QFile file(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the start is compared, since WindowX depends on where the strip was placed on the
        // child's screen.
        QVERIFY(file.readAll().startsWith("sendUnit=KB\r\ngetUnit=KB\r\nWindowX="));
        QVERIFY(!out.contains(QStringLiteral("message=")));
    } else {
        QVERIFY2(out.contains(QStringLiteral(u"message=Velkaro|設定ファイル config.ini を保存できませんでした。")),
                 qPrintable(out));
        // The lines end where the text says, not mid-word where the box ran out.
        QVERIFY2(out.contains(QStringLiteral("wrapped=0")), qPrintable(out));
    }
}

// The child: start, open both dialogs, choose exit, and report what happened.
static int runExitChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Otherwise hiding or closing the last window could end the loop by itself, and the exit
    // command would not be what is tested.
    QApplication::setQuitOnLastWindowClosed(false);
    UiRig rig(QString::fromLocal8Bit(argv[2]), true);
    rig.dialog->Load();
    rig.meter().mnConfig->trigger();
    rig.meter().mnVersion->trigger();
    CloseCounter closes;
    app.installEventFilter(&closes);
    QTimer answerMessage;
    QObject::connect(&answerMessage, &QTimer::timeout, &app, [] {
        // Asked repeatedly, because the message appears only when saving fails and then holds up
        // the exit command until answered. The timer still fires while the message box runs its
        // own event loop.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("message=%s|%s\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()));
            const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            std::printf("wrapped=%d\n", text && text->wordWrap() ? 1 : 0);
            // Answers the box so the exit can go on; left open, it would run the parent into its
            // 20 second limit.
            box->accept();
        }
    });
    answerMessage.start(20);
    // Delayed so that the command runs inside exec(): asking an application to quit before its
    // loop has started has no effect.
    QTimer::singleShot(50, rig.meter().mnEnd, &QAction::trigger);
    const int code = app.exec();
    std::printf("closes=%d\n", closes.closes);
    // The loop's result becomes the child's exit code, which the parent expects to be 0.
    return code;
}

int main(int argc, char** argv)
{
    // Has to come before the QApplication below, as the child path creates its own and a process
    // may hold only one. The count check guarantees that argv[2], the folder, is there.
    if (argc >= 3 && qstrcmp(argv[1], "--exit-child") == 0)
        return runExitChild(argc, argv);
    QApplication app(argc, argv);
    MeterWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_meter_window.moc"
