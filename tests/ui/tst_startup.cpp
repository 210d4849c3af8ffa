// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's start-up sequence: defaults, a settings file, a bad file or
// unit (and what the user can do then), and a second instance.
#include "instance_lock.h"
#include "startup_services.h"
#include "window_rig.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Runs the dialog's Load() once per test against a fresh rig, with a settings file written
// beforehand where the case needs one. The returned Startup value tells which of three ends was
// reached: running, stopped early or another instance. The tests then compare that with the
// applied state, the dialog's lists, the strip's place and visibility, and the timer. The file is
// read back as raw bytes, so line ends and key order count as well. Anything a case depends on,
// such as the file or a held lock, has to be in place before Load().
const QString kKbCaption = QStringLiteral(u"(0KB ～ 999KBでグラフ表示)");

// Worked out with the program's own function from the current screen, so the expectation follows
// the screen size instead of fixing numbers.
QPointF screenDefault()
{
    return ui::defaultMeterPosition(QGuiApplication::primaryScreen()->geometry());
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void withoutFile();
    void withFile();
    void stopsEarly_data();
    void stopsEarly();
    void stoppedEarlyUserMendsAndApplies();
    void placeOutOfReachMended_data();
    void placeOutOfReachMended();
    void secondInstance();
};

// With no file, each setting must come from a default: KB both ways, the first adapter and the
// screen's default place.
void StartupTest::withoutFile()
{
    UiRig rig;
    QCOMPARE(rig.dialog->Load(), fIfTable::Startup::Running);
    fIfTable& d = *rig.dialog;
    QCOMPARE(rig.state.getUnit, QStringLiteral("KB"));
    QCOMPARE(rig.state.sendUnit, QStringLiteral("KB"));
    QCOMPARE(d.Combo1->text(), QStringLiteral("KB"));
    QCOMPARE(d.Combo2->text(), QStringLiteral("KB"));
    d.buildShownControls();  // the captions, held until the first show
    QCOMPARE(d.Label5->text(), kKbCaption);
    QCOMPARE(d.Label6->text(), kKbCaption);
    QCOMPARE(rig.meter().getLabelUnit->text(), QStringLiteral("KB"));
    QCOMPARE(rig.meter().sendLabelUnit->text(), QStringLiteral("KB"));
    QCOMPARE(rig.meter().positionTwips(), screenDefault());

    QCOMPARE(d.cboIfName->count(), 2);
    QCOMPARE(d.cboIfName->text(), QStringLiteral("veth0"));
    QCOMPARE(rig.state.ifName, QStringLiteral("veth0"));
    // The braces give the literal the same type as size(), which QCOMPARE requires of its two
    // sides.
    QCOMPARE(d.ifRows().size(), std::size_t{2});

    // Only the strip shows, and it ticks every second.
    QVERIFY(rig.meter().isVisible());
    QVERIFY(!d.isVisible());
    QVERIFY(d.Timer1.isActive());
    QCOMPARE(d.Timer1.interval(), 1000);
    // Qt's default coarse timer may be off by 5 percent, up to 50 ms on this interval.
    QCOMPARE(d.Timer1.timerType(), Qt::PreciseTimer);
    // Starting alone writes nothing; the defaults live only in memory until they are saved.
    QVERIFY(!QFile::exists(rig.configPath()));
    QCOMPARE(rig.ip.unscriptedCalls, 0);
}

void StartupTest::withFile()
{
    UiRig rig;
    // The two units differ so that a mix-up of sending and receiving would show: getUnit feeds
    // Combo1 and sendUnit feeds Combo2. The line end after the last entry is accepted, unlike the
    // empty line between entries that stops start-up in a later test.
    rig.writeConfig("sendUnit=MB\r\ngetUnit=B\r\nWindowX=1500\r\nWindowY=-150\r\n");
    QCOMPARE(rig.dialog->Load(), fIfTable::Startup::Running);
    fIfTable& d = *rig.dialog;
    QCOMPARE(d.Combo1->text(), QStringLiteral("B"));
    QCOMPARE(d.Combo2->text(), QStringLiteral("MB"));
    d.buildShownControls();
    QCOMPARE(d.Label5->text(), QStringLiteral(u"(0B ～ 999Bでグラフ表示)"));
    QCOMPARE(d.Label6->text(), QStringLiteral(u"(0MB ～ 999MBでグラフ表示)"));
    QCOMPARE(rig.meter().getLabelUnit->text(), QStringLiteral("B"));
    QCOMPARE(rig.meter().sendLabelUnit->text(), QStringLiteral("MB"));
    // Ten pixels above the screen's edge is still within reach, so the place is taken as written.
    QCOMPARE(rig.meter().positionTwips(), QPointF(1500, -150));
    QVERIFY(rig.meter().isVisible());
    QVERIFY(!d.isVisible());
}

// Rows with an unreadable line stop at 3, rows with an unmatched unit at 5. Position lines count
// as soon as they are read, so an empty line after them leaves the strip at 1500, 1500, while
// WindowX=abc leaves the default. Units are matched receive first: GB fails before the valid send
// unit KB is used, whereas MB is set before kb fails on its letter case.
void StartupTest::stopsEarly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<QString>("receive");  // the lists' texts afterwards
    QTest::addColumn<QString>("send");
    QTest::addColumn<bool>("placedByFile");
    QTest::newRow("bad position before any position")
        << QByteArray("sendUnit=KB\r\nWindowX=abc\r\n") << 3 << "" << "" << false;
    QTest::newRow("empty line after a position")
        << QByteArray("WindowX=1500\r\nWindowY=1500\r\n\r\ngetUnit=KB") << 3 << "" << "" << true;
    QTest::newRow("receive unit no item: send list unset too")
        << QByteArray("sendUnit=KB\r\ngetUnit=GB\r\nWindowX=1500\r\nWindowY=1500") << 5 << "" << "" << true;
    QTest::newRow("send unit in other case")
        << QByteArray("sendUnit=kb\r\ngetUnit=MB\r\nWindowX=1500\r\nWindowY=1500") << 5 << "MB" << "" << true;
    QTest::newRow("no unit lines") << QByteArray("WindowX=1500\r\nWindowY=1500") << 5 << "" << "" << true;
}

// The user always gets the strip (its menu exits) and the dialog with the
// adapters, and the file is left as it was.
void StartupTest::stopsEarly()
{
    QFETCH(QByteArray, file);
    QFETCH(int, stoppedAt);
    QFETCH(QString, receive);
    QFETCH(QString, send);
    QFETCH(bool, placedByFile);
    UiRig rig;
    rig.writeConfig(file);
    QCOMPARE(rig.dialog->Load(), fIfTable::Startup::StoppedEarly);
    fIfTable& d = *rig.dialog;
    QCOMPARE(d.startupStoppedAt(), stoppedAt);
    QCOMPARE(d.Combo1->text(), receive);
    QCOMPARE(d.Combo2->text(), send);
    // Without a matched receive unit the range caption keeps its placeholder instead of showing a
    // range.
    if (receive.isEmpty())
        QCOMPARE(d.Label5->text(), QStringLiteral(u"・"));
    QCOMPARE(d.cboIfName->count(), 2);
    QCOMPARE(d.ifRows().size(), std::size_t{2});
    // The strip's place is independent of the units: positions already read hold even when
    // start-up stops later.
    QCOMPARE(rig.meter().positionTwips(), placedByFile ? QPointF(1500, 1500) : screenDefault());
    QVERIFY(rig.meter().isVisible());
    QVERIFY(d.isVisible());
    QVERIFY(d.Timer1.isActive());
    QCOMPARE(rig.readConfig(), file);
    // A notice says why, without blocking the dialog behind it.
    auto* notice = d.findChild<QMessageBox*>(QStringLiteral("startupNotice"));
    QVERIFY(notice && notice->isVisible());
    // Its lines end where the text says, not mid-word where the box ran out.
    const auto* text = notice->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // The null check comes first because the label is found by a name internal to Qt.
    QVERIFY(text && !text->wordWrap());
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->windowTitle(), QStringLiteral("Velkaro"));
    QVERIFY(notice->text().contains(QStringLiteral("config.ini")));
}

void StartupTest::stoppedEarlyUserMendsAndApplies()
{
    UiRig rig;
    rig.writeConfig("sendUnit=KB\r\ngetUnit=GB\r\nWindowX=1500\r\nWindowY=1500");
    QCOMPARE(rig.dialog->Load(), fIfTable::Startup::StoppedEarly);
    fIfTable& d = *rig.dialog;
    // Both lists are empty after the failed GB, so the user has to choose both units before
    // applying.
    d.Combo1->setText(QStringLiteral("MB"));
    d.Combo2->setText(QStringLiteral("B"));
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QVERIFY(rig.meter().isVisible());
    // The position read before the stop is written back unchanged next to the new units, with no
    // line end after the last entry.
    QCOMPARE(rig.readConfig(), QByteArray("sendUnit=B\r\ngetUnit=MB\r\nWindowX=1500\r\nWindowY=1500"));
}

// The furthest place that still shows the whole strip is pixel 1280 - 68 = 1212 across and 1024 -
// 704 = 320 down, or 18180 and 4800 twips. Each axis is limited by itself, so WindowX=1500
// survives a WindowY that is too large. Values of 7 and -7 twips are under half a pixel and land
// on 0.
void StartupTest::placeOutOfReachMended_data()
{
    // The screen is 1280 x 1024 pixels (see CMakeLists.txt); the strip 68 x 704.
    QTest::addColumn<QByteArray>("place");  // the file's position lines
    QTest::addColumn<QPointF>("shown");     // where the strip stands, twips
    QTest::addColumn<bool>("runs");         // false: start-up stops early (no unit lines)
    QTest::newRow("WindowX=300000") << QByteArray("WindowX=300000\r\nWindowY=0") << QPointF(1212 * 15, 0) << true;
    QTest::newRow("below the screen")
        << QByteArray("WindowX=1500\r\nWindowY=30000") << QPointF(1500, 320 * 15) << true;
    QTest::newRow("far up and left") << QByteArray("WindowX=-300000\r\nWindowY=-300000") << QPointF(0, 0) << true;
    QTest::newRow("0,0 stays") << QByteArray("WindowX=0\r\nWindowY=0") << QPointF(0, 0) << true;
    QTest::newRow("rounds to pixel 0,0") << QByteArray("WindowX=7\r\nWindowY=-7") << QPointF(0, 0) << true;
    QTest::newRow("stopped early: brought back all the same")
        << QByteArray("WindowX=300000\r\nWindowY=0") << QPointF(1212 * 15, 0) << false;
}

// The strip comes back within reach, but only the window moves: the file
// keeps its place until the user applies or exits, which saves where it stands.
void StartupTest::placeOutOfReachMended()
{
    QFETCH(QByteArray, place);
    QFETCH(QPointF, shown);
    QFETCH(bool, runs);
    UiRig rig;
    const QByteArray file = (runs ? QByteArray("sendUnit=KB\r\ngetUnit=KB\r\n") : QByteArray()) + place;
    rig.writeConfig(file);
    QCOMPARE(rig.dialog->Load(), runs ? fIfTable::Startup::Running : fIfTable::Startup::StoppedEarly);
    QVERIFY(rig.meter().isVisible());
    QVERIFY(rig.meter().hasRequestedPlace());
    QCOMPARE(rig.meter().positionTwips(), shown);
    QCOMPARE(rig.readConfig(), file);
    // The text compared below contains both unit lines, which this row's file does not have.
    if (!runs)
        return;
    rig.meter().mnEnd->trigger();
    // Exit saves the mended place, so WindowX=300000 becomes 18180. QByteArray::number() writes a
    // double with six significant digits, enough for these values.
    QCOMPARE(rig.readConfig(), QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=%1\r\nWindowY=%2")
                                   .replace("%1", QByteArray::number(shown.x()))
                                   .replace("%2", QByteArray::number(shown.y())));
}

void StartupTest::secondInstance()
{
    UiRig rig;
    rig.writeConfig("sendUnit=MB\r\ngetUnit=MB\r\n");
    ui::InstanceLock running;
    // Taken before Load() and held until the test ends; released earlier, the dialog could start
    // as the first instance.
    QCOMPARE(running.acquire(rig.folder + QStringLiteral("/lock")), ui::InstanceLock::Outcome::Acquired);
    QCOMPARE(rig.dialog->Load(), fIfTable::Startup::OtherInstance);
    QVERIFY(!rig.meter().isLoaded());
    QVERIFY(!rig.dialog->Timer1.isActive());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // The file offers MB, so an empty unit proves that start-up gave up before taking over any
    // settings.
    QVERIFY(rig.state.getUnit.isEmpty());
    // No adapter or table query may have been made either: the second instance leaves before it
    // touches the network.
    QVERIFY(rig.ip.adaptersSizesIn.empty());
    QVERIFY(rig.ip.ifTableSizesIn.empty());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
