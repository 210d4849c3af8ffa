// SPDX-License-Identifier: GPL-3.0-or-later
// The settings-and-details dialog's handlers: the unit lists, apply, cancel,
// refresh, the close request, the keys, and the tick applied to the windows.
#include "sized_label.h"
#include "window_rig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cstring>

using testsupport::makeRow;

namespace {

// A started rig: no settings file, both units KB, veth0 watched.
std::unique_ptr<UiRig> started()
{
    auto rig = std::make_unique<UiRig>();
    rig->dialog->Load();
    return rig;
}

// The designed controls as a user and a screen reader meet them: each child
// of the dialog and of its frames, in order, with its kind, name, place,
// visibility and text.
QStringList describeControls(fIfTable& d)
{
    QList<QWidget*> controls = d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QGroupBox* frame : d.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        controls += frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QStringList lines;
    for (QWidget* w : controls) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* box = qobject_cast<QLineEdit*>(w))
            text = box->text();
        else if (auto* button = qobject_cast<QPushButton*>(w))
            text = button->text() + (button->isDefault() ? QStringLiteral(" default") : QString());
        else if (auto* frame = qobject_cast<QGroupBox*>(w))
            text = frame->title();
        else if (auto* list = qobject_cast<QComboBox*>(w))
            text = list->currentText() + QStringLiteral(" of %1").arg(list->count());
        const QRect g = w->geometry();
        lines << QStringLiteral("%1 %2 in %3 at %4,%5 %6x%7 %8 '%9'")
                     .arg(QLatin1String(w->metaObject()->className()), w->objectName(), w->parentWidget()->objectName())
                     .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                     .arg(w->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"), text);
    }
    return lines;
}

// The controls the Tab key reaches from Combo1 on, once round.
QList<QWidget*> tabStops(fIfTable& d)
{
    QList<QWidget*> stops{d.Combo1};
    for (QWidget* w = d.Combo1->nextInFocusChain(); w != d.Combo1; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
    return stops;
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void unitChoice_data();
    void unitChoice();
    void applySavesAndHides();
    void applyWhenFileCannotBeWritten();
    void cancelRestoresApplied();
    void cancelAfterEmptyRefresh();
    void refreshReloadsAndEmpties();
    void refreshThatFailsKeepsWhatLoaded();
    void adapterErrorIsModalBox_data();
    void adapterErrorIsModalBox();
    void userCloseOnlyHides();
    void programCloseGoesAhead();
    void enterAppliesEscDoesNothing();
    void tickWritesWindows();
    void tickStoppedEarlyKeepsDisplay();
    void tickReadsListsAsTheyAreNow();
    void valueLabelsLookAsTheFrameBehind();
    void sizedLabelsTakeQLabelsOwnSize();
    void refreshRacingNewLinkShowsNoOtherTraffic();
    void tableReloadsWithoutNotifier();
    void captionsAndTabOrder();
    void controlsBuiltAtFirstShow();
};

void DialogTest::unitChoice_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("receive B") << false << "B" << QStringLiteral(u"(0B ～ 999Bでグラフ表示)");
    QTest::newRow("receive MB") << false << "MB" << QStringLiteral(u"(0MB ～ 999MBでグラフ表示)");
    QTest::newRow("send B has no で") << true << "B" << QStringLiteral(u"(0B ～ 999Bグラフ表示)");
    QTest::newRow("send KB") << true << "KB" << QStringLiteral(u"(0KB ～ 999KBでグラフ表示)");
    QTest::newRow("send MB") << true << "MB" << QStringLiteral(u"(0MB ～ 999MBでグラフ表示)");
}

// A user's choice acts at once on the caption and the strip, before apply.
void DialogTest::unitChoice()
{
    QFETCH(bool, send);
    QFETCH(QString, unit);
    QFETCH(QString, caption);
    auto rig = started();
    fIfTable& d = *rig->dialog;
    d.buildShownControls();
    ui::ChoiceList* list = send ? d.Combo2 : d.Combo1;
    list->setFocus();
    const int steps = list->findText(unit) - list->currentIndex();
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(list->text(), unit);
    QCOMPARE((send ? d.Label6 : d.Label5)->text(), caption);
    QCOMPARE((send ? rig->meter().sendLabelUnit : rig->meter().getLabelUnit)->text(), unit);
    QCOMPARE(send ? rig->state.sendUnit : rig->state.getUnit, QStringLiteral("KB"));
}

void DialogTest::applySavesAndHides()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    QVERIFY(d.isVisible());
    d.Combo1->setText(QStringLiteral("MB"));
    d.Combo2->setText(QStringLiteral("B"));
    d.cboIfName->setText(QStringLiteral("veth1"));
    rig->meter().move(100, 7);
    QSignalSpy raised(&rig->meter(), &Form1::raisedToTop);
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    QCOMPARE(rig->state.getUnit, QStringLiteral("MB"));
    QCOMPARE(rig->state.sendUnit, QStringLiteral("B"));
    QCOMPARE(rig->state.ifName, QStringLiteral("veth1"));
    QCOMPARE(rig->readConfig(), QByteArray("sendUnit=B\r\ngetUnit=MB\r\nWindowX=1500\r\nWindowY=105"));
    QVERIFY(!d.isVisible());
    QCOMPARE(raised.count(), 1);
}

void DialogTest::applyWhenFileCannotBeWritten()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    QVERIFY(QDir(rig->dir.path()).mkdir(QStringLiteral("config.ini")));  // no file can replace it
    rig->meter().settingsCommand();
    d.Combo2->setText(QStringLiteral("MB"));
    QSignalSpy raised(&rig->meter(), &Form1::raisedToTop);
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    QCOMPARE(rig->state.sendUnit, QStringLiteral("MB"));
    QCOMPARE(rig->meter().sendLabelUnit->text(), QStringLiteral("MB"));
    QVERIFY(!d.isVisible());
    QCOMPARE(raised.count(), 1);
    QVERIFY(QFileInfo(rig->configPath()).isDir());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void DialogTest::cancelRestoresApplied()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    d.Combo1->setText(QStringLiteral("MB"));
    d.cboIfName->setText(QStringLiteral("veth1"));
    QCOMPARE(rig->meter().getLabelUnit->text(), QStringLiteral("MB"));
    QTest::mouseClick(d.Command2, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.Combo1->text(), QStringLiteral("KB"));
    QCOMPARE(d.Label5->text(), QStringLiteral(u"(0KB ～ 999KBでグラフ表示)"));
    QCOMPARE(rig->meter().getLabelUnit->text(), QStringLiteral("KB"));
    QCOMPARE(d.cboIfName->text(), QStringLiteral("veth0"));
    QVERIFY(!QFile::exists(rig->configPath()));
}

// After a refresh found no adapter, cancel fails at its first step: the unit
// lists keep the unapplied choice, and the dialog still hides.
void DialogTest::cancelAfterEmptyRefresh()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    d.Combo1->setText(QStringLiteral("MB"));
    rig->ip.adaptersAnswers.push_back({netstat::ERROR_BUFFER_OVERFLOW, 640, {}});
    rig->ip.adaptersAnswers.push_back({netstat::ERROR_GEN_FAILURE, 640, {}});
    rig->ip.scriptIfTable({makeRow(2, "veth0")});
    rig->dialog->refresh();
    QCOMPARE(d.cboIfName->count(), 0);
    QTest::mouseClick(d.Command2, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.Combo1->text(), QStringLiteral("MB"));
}

void DialogTest::refreshReloadsAndEmpties()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->ip.setEntry(makeRow(3, "veth1", 4096, 2048));
    d.cboIfName->setText(QStringLiteral("veth1"));
    d.tick();
    QVERIFY(!rig->meter().Label1->text().isEmpty());
    rig->meter().settingsCommand();
    rig->scriptLoad({testsupport::makeAdapter("veth2"), testsupport::makeAdapter("veth1")});
    QTest::mouseClick(d.Command3, Qt::LeftButton);
    QVERIFY(rig->meter().Label1->text().isEmpty());
    QVERIFY(rig->meter().Label2->text().isEmpty());
    QVERIFY(d.getValue->text().isEmpty());
    QVERIFY(d.sendValue->text().isEmpty());
    QCOMPARE(d.cboIfName->text(), QStringLiteral("veth2"));
    QCOMPARE(rig->state.ifName, QStringLiteral("veth2"));
    QVERIFY(d.isVisible());
    QCOMPARE(d.Combo1->text(), QStringLiteral("KB"));
    QCOMPARE(rig->ip.unscriptedCalls, 0);
}

// A chain whose link leaves the buffer ends the reload there: the list stays
// empty with nothing selected, the applied adapter is kept, and the click returns.
void DialogTest::refreshThatFailsKeepsWhatLoaded()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    d.buildShownControls();  // the click goes to the hidden dialog's button
    auto bytes = testsupport::adapterChainBytes({testsupport::makeAdapter("veth5")});
    const std::uint32_t outside = 1u << 20;
    std::memcpy(bytes.data(), &outside, sizeof outside);  // record 0's Next
    const auto size = std::uint32_t(bytes.size());
    rig->ip.adaptersAnswers.push_back({netstat::ERROR_BUFFER_OVERFLOW, size, {}});
    rig->ip.adaptersAnswers.push_back({netstat::NO_ERROR, size, bytes});
    QTest::mouseClick(d.Command3, Qt::LeftButton);
    QCOMPARE(d.cboIfName->count(), 0);
    QCOMPARE(d.cboIfName->text(), QString());
    QCOMPARE(rig->state.ifName, QStringLiteral("veth0"));
    QCOMPARE(rig->ip.ifTableSizesIn.size(), std::size_t{2});  // the table load did not run
    d.tick();  // nothing selected: the tick stops before the counters
    QVERIFY(d.getLabel->text().isEmpty());
}

void DialogTest::adapterErrorIsModalBox_data()
{
    QTest::addColumn<std::uint32_t>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("50") << netstat::ERROR_NOT_SUPPORTED
                        << QStringLiteral(u"このバージョンのOSでこの機能はサポートされていません");
    QTest::newRow("87") << netstat::ERROR_INVALID_PARAMETER
                        << QStringLiteral(u"出力バッファへのアクセスが許可されていないか、パラメータが不正です");
    QTest::newRow("232") << netstat::ERROR_NO_DATA << QStringLiteral(u"このコンピュータにはアダプタ情報が存在しません");
}

// The adapter list's refusals are told in a modal box; the load goes on after it.
void DialogTest::adapterErrorIsModalBox()
{
    QFETCH(std::uint32_t, answer);
    QFETCH(QString, message);
    auto rig = started();
    rig->meter().settingsCommand();
    rig->ip.adaptersAnswers.push_back({answer, 0, {}});
    rig->ip.scriptIfTable({makeRow(2, "veth0")});
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    rig->dialog->refresh();
    QCOMPARE(title, QStringLiteral("Velkaro"));
    QCOMPARE(text, message);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(rig->dialog->cboIfName->count(), 0);
    QCOMPARE(rig->ip.ifTableSizesIn.size(), std::size_t{4});  // the table load ran after the box
}

void DialogTest::userCloseOnlyHides()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    d.Combo2->setText(QStringLiteral("MB"));
    QVERIFY(!closeFromWindowManager(d));  // refused: the window only hides
    QVERIFY(!d.isVisible());
    QCOMPARE(d.Combo2->text(), QStringLiteral("MB"));  // unapplied choice stays in effect
    rig->meter().settingsCommand();
    QVERIFY(d.isVisible());
    QCOMPARE(d.Combo2->text(), QStringLiteral("KB"));
}

// The program's own close (a session's end goes through QWindow::close) is let through.
void DialogTest::programCloseGoesAhead()
{
    auto rig = started();
    rig->meter().settingsCommand();
    QVERIFY(rig->dialog->windowHandle()->close());
    QVERIFY(!rig->dialog->isVisible());
}

void DialogTest::enterAppliesEscDoesNothing()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    QCOMPARE(d.focusWidget(), d.Combo1);  // the head of the tab order
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QTest::keyClick(d.Combo1, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QVERIFY(QFile::exists(rig->configPath()));
}

void DialogTest::tickWritesWindows()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    d.buildShownControls();  // built but hidden, as after a first show and a close
    Form1& m = rig->meter();
    rig->ip.setEntry(makeRow(2, "veth0", 1000, 500));
    d.tick();  // the first count is the baseline
    rig->ip.setEntry(makeRow(2, "veth0", 1000 + 38400, 500 + 1024));
    d.tick();
    QCOMPARE(d.getLabel->text(), QStringLiteral("39,400"));
    QCOMPARE(d.sendLabel->text(), QStringLiteral("1,524"));
    QCOMPARE(m.Label1->text(), QStringLiteral("37.5"));
    QCOMPARE(d.getValue->text(), QStringLiteral("37.5"));
    QCOMPARE(m.receiveBar(), (meter::Bar{10000 - 375, 375}));
    QCOMPARE(m.Shape1->geometry(), QRect(39, 642, 13, 25));
    QCOMPARE(m.Label2->text(), QStringLiteral("1.00"));
    QCOMPARE(m.sendBar(), (meter::Bar{9990, 10}));
    QCOMPARE(rig->state.prevGetBytes, 39400.0);
    QCOMPARE(rig->state.prevSendBytes, 1524.0);
    QCOMPARE(d.Text1[0]->text(), QStringLiteral("00-00-00-00-00-0A"));
    QCOMPARE(d.Text1[1]->text(), QStringLiteral("192.0.2.10"));

    // The hidden dialog's value labels are sized to their new text when it shows.
    QVERIFY(!d.isVisible());
    d.show();
    QCOMPARE(d.getValue->width(), d.getValue->sizeHint().width());
    QCOMPARE(d.sendValue->width(), d.sendValue->sizeHint().width());
}

// With nothing selected the tick stops at the details: nothing it did not
// reach changes, the previous counts included.
void DialogTest::tickStoppedEarlyKeepsDisplay()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    d.buildShownControls();
    rig->ip.setEntry(makeRow(2, "veth0", 5000, 5000));
    d.tick();
    const QString shown = rig->meter().Label1->text();
    const double prev = rig->state.prevGetBytes;
    d.Text1[1]->setText(QStringLiteral("typed"));
    d.cboIfName->setCurrentIndex(-1);
    rig->ip.setEntry(makeRow(2, "veth0", 9000, 9000));
    d.tick();
    QCOMPARE(rig->meter().Label1->text(), shown);
    QCOMPARE(rig->state.prevGetBytes, prev);
    QCOMPARE(d.Text1[1]->text(), QStringLiteral("typed"));
    QCOMPARE(d.getLabel->text(), QStringLiteral("5,000"));
}

// The tick keeps the lists' texts between seconds: each kind of change to a
// list (a new selection, an item's new text, the items reloaded) reaches the
// very next tick.
void DialogTest::tickReadsListsAsTheyAreNow()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    Form1& m = rig->meter();
    rig->ip.setEntry(makeRow(2, "veth0", 10000, 10000));
    rig->ip.setEntry(makeRow(3, "veth1", 90000, 90000));
    d.tick();
    rig->ip.setEntry(makeRow(2, "veth0", 10000 + 2048, 10000 + 2048));
    d.tick();
    QCOMPARE(m.Label1->text(), QStringLiteral("2.00"));

    d.Combo1->setText(QStringLiteral("B"));
    rig->ip.setEntry(makeRow(2, "veth0", 10000 + 2048 + 512, 10000 + 2048 + 512));
    d.tick();
    QCOMPARE(m.Label1->text(), QStringLiteral("512"));
    QCOMPARE(m.Label2->text(), QStringLiteral("0.50"));

    d.cboIfName->setCurrentIndex(1);
    d.tick();
    QCOMPARE(d.getLabel->text(), QStringLiteral("90,000"));

    // The selected item renamed under the same index: no row has the name.
    d.cboIfName->setItemText(1, QStringLiteral("veth9"));
    d.tick();
    QCOMPARE(d.getLabel->text(), QStringLiteral("0"));
    QCOMPARE(m.Label1->text(), QStringLiteral("0.00"));

    // Reloaded, the list selects its new first entry, the table's row 2.
    rig->scriptLoad({testsupport::makeAdapter("veth1"), testsupport::makeAdapter("veth0")});
    d.refresh();
    rig->ip.setEntry(makeRow(2, "veth1", 77777, 77777));
    d.tick();
    QCOMPARE(d.getLabel->text(), QStringLiteral("77,777"));
    QCOMPARE(rig->ip.unscriptedCalls, 0);
}

// The value labels paint their own background, so that a new value repaints
// them alone; the frame they stand on must look the same as without it.
void DialogTest::valueLabelsLookAsTheFrameBehind()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->ip.setEntry(makeRow(2, "veth0", 1000, 500));
    d.tick();
    rig->ip.setEntry(makeRow(2, "veth0", 1000 + 38400, 500 + 1024));
    d.tick();
    rig->meter().settingsCommand();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.getValue->autoFillBackground() && d.sendValue->autoFillBackground());
    const QImage filled = d.Frame1->grab().toImage();
    for (QLabel* value : {d.getValue, d.sendValue})
        value->setAutoFillBackground(false);
    QCOMPARE(d.Frame1->grab().toImage(), filled);
}

// A label sized to its text is as wide as QLabel itself would have it, in the
// dialog's font and the bold direction captions' alike, and a value label
// follows its text as it grows, shrinks and empties, its right edge kept.
void DialogTest::sizedLabelsTakeQLabelsOwnSize()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const auto hintWidth = [](const QLabel* label) { return label->text().isEmpty() ? 0 : label->sizeHint().width(); };
    for (const QLabel* label : d.findChildren<QLabel*>()) {
        if (label->isVisible())
            QVERIFY2(label->width() == hintWidth(label), qPrintable(label->objectName()));
    }
    const int right = d.getValue->geometry().right();
    int previous = d.getValue->width();
    for (const char16_t* text : {u"0.00", u"999", u"1,024", u"", u"37.5"}) {
        ui::setSizedText(d.getValue, QString::fromUtf16(text));
        QCOMPARE(d.getValue->width(), hintWidth(d.getValue));
        QCOMPARE(d.getValue->geometry().right(), right);
        QVERIFY(d.getValue->width() != previous);
        previous = d.getValue->width();
    }
}

// The adapter list names a link the table does not hold yet (it came between
// the two loads): the meter shows nothing for it, never loopback's traffic, and
// once the link notification has the table reloaded, it meters that link
// without any user action, the list and its choice untouched.
void DialogTest::refreshRacingNewLinkShowsNoOtherTraffic()
{
    auto rig = started();
    fIfTable& d = *rig->dialog;
    rig->meter().settingsCommand();
    rig->ip.scriptAdapters({testsupport::makeAdapter("veth0"), testsupport::makeAdapter("new0")});
    rig->ip.scriptIfTable({makeRow(1, "lo"), makeRow(2, "veth0")});
    QTest::mouseClick(d.Command3, Qt::LeftButton);
    d.cboIfName->setText(QStringLiteral("new0"));
    rig->ip.entryIndices.clear();
    for (std::uint32_t second = 1; second <= 3; ++second) {
        rig->ip.setEntry(makeRow(1, "lo", second * 900000, second * 900000));
        d.tick();
        QCOMPARE(rig->meter().Label1->text(), QStringLiteral("0.00"));
        QCOMPARE(rig->meter().Label2->text(), QStringLiteral("0.00"));
        QCOMPARE(rig->meter().receiveBar().height, 0);
        QCOMPARE(d.getValue->text(), QStringLiteral("0.00"));
    }
    QVERIFY(rig->ip.entryIndices.empty());
    QCOMPARE(rig->ip.ifTableSizesIn.size(), std::size_t{4});  // no reload without a notification

    rig->ip.scriptIfTable({makeRow(1, "lo"), makeRow(2, "veth0"), makeRow(4, "new0")});
    rig->ip.announceLinkChange();
    QTRY_COMPARE(d.ifRows().size(), std::size_t{3});
    QCOMPARE(d.cboIfName->text(), QStringLiteral("new0"));
    QCOMPARE(d.cboIfName->count(), 2);
    QCOMPARE(rig->state.ifName, QStringLiteral("veth0"));
    QVERIFY(!QApplication::activeModalWidget());
    rig->ip.setEntry(makeRow(4, "new0", 70000, 80000));
    d.tick();
    QCOMPARE(rig->meter().Label1->text(), QStringLiteral("0.00"));  // its first count
    rig->ip.setEntry(makeRow(4, "new0", 70000 + 3072, 80000 + 1024));
    d.tick();
    QCOMPARE(rig->meter().Label1->text(), QStringLiteral("3.00"));
    QCOMPARE(rig->meter().Label2->text(), QStringLiteral("1.00"));
    QCOMPARE(rig->ip.unscriptedCalls, 0);
}

// A helper without a notifier: a tick that finds the watched index gone has the
// table reloaded, at most once a second, so the link's new index is found.
void DialogTest::tableReloadsWithoutNotifier()
{
    auto rig = std::make_unique<UiRig>();
    rig->dialog.reset();
    rig->ip.offersNotifier = false;
    rig->dialog = std::make_unique<fIfTable>(
        rig->ip, rig->state, fIfTable::Places{rig->folder, rig->folder + QStringLiteral("/lock")}, [](int) {});
    fIfTable& d = *rig->dialog;
    d.Load();
    d.Timer1.stop();  // the test ticks itself
    QVERIFY(!d.tableFollower().notifies());
    rig->ip.setEntry(makeRow(2, "veth0", 1000, 1000));
    d.tick();

    rig->ip.entries.erase(2);  // veth0 removed and made again as index 7
    rig->ip.scriptIfTable({makeRow(3, "veth1"), makeRow(7, "veth0")});
    rig->ip.scriptIfTable({makeRow(3, "veth1"), makeRow(7, "veth0")});
    rig->ip.setEntry(makeRow(7, "veth0", 50, 60));
    d.tick();
    QCOMPARE(rig->ip.ifTableSizesIn.size(), std::size_t{4});
    QCOMPARE(rig->meter().Label1->text(), QStringLiteral("0.00"));
    rig->ip.setEntry(makeRow(7, "veth0", 50 + 2048, 60 + 1024));
    d.tick();
    QCOMPARE(rig->meter().Label1->text(), QStringLiteral("0.00"));  // the new index's baseline
    rig->ip.setEntry(makeRow(7, "veth0", 50 + 4096, 60 + 3072));
    d.tick();
    QCOMPARE(rig->meter().Label1->text(), QStringLiteral("2.00"));
    QCOMPARE(rig->meter().Label2->text(), QStringLiteral("2.00"));
    QCOMPARE(d.cboIfName->text(), QStringLiteral("veth0"));

    // Gone again, and the table cannot help: one reload a second, not one a tick.
    rig->ip.entries.erase(7);
    QTRY_VERIFY_WITH_TIMEOUT((d.tick(), rig->ip.ifTableSizesIn.size() == 6), 3000);
    for (int i = 0; i < 5; ++i)
        d.tick();
    QCOMPARE(rig->ip.ifTableSizesIn.size(), std::size_t{6});
    QCOMPARE(rig->ip.unscriptedCalls, 0);
}

void DialogTest::captionsAndTabOrder()
{
    UiRig rig;
    fIfTable& d = *rig.dialog;
    d.buildShownControls();
    QCOMPARE(d.windowTitle(), QStringLiteral(u"通信詳細"));
    QCOMPARE(d.size(), QSize(468, 438));
    QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(d.Command1->text(), QStringLiteral(u"設定"));
    QCOMPARE(d.Command2->text(), QStringLiteral(u"キャンセル"));
    QCOMPARE(d.Command3->text(), QStringLiteral(u"更新"));
    QVERIFY(d.Command1->isDefault());
    QCOMPARE(d.Label2[1]->text(), QStringLiteral(u"/秒\u3000"));
    QCOMPARE(d.Label4->text(), QStringLiteral(u"/秒"));
    QCOMPARE(d.Label1[6]->text(), QStringLiteral(u"プライマリ WINS サーバー :"));
    QCOMPARE(d.Label1[9]->text(), QStringLiteral(u"セカンダリ WINS サーバー :"));
    QVERIFY(d.getLabel->isHidden());
    QVERIFY(d.sendLabel->isHidden());
    QCOMPARE(d.Combo1->text(), QString());
    QCOMPARE(d.Label5->text(), QStringLiteral(u"・"));
    QVERIFY(!d.Timer1.isActive());

    const QList<QWidget*> expected{d.Combo1, d.Combo2, d.Command1, d.Command2, d.cboIfName, d.Text1[0],
                                   d.Command3, d.Text1[1], d.Text1[2], d.Text1[3], d.Text1[4], d.Text1[5],
                                   d.Text1[6], d.Text1[7], d.Text1[8]};
    // The next widget the Tab key reaches: labels and frames take no focus.
    auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (qsizetype i = 1; i < expected.size(); ++i)
        QCOMPARE(nextTabStop(expected[i - 1]), expected[i]);
}

// Until its first show the dialog holds only what the tick reads and writes;
// the ticks' texts for the rest are kept and stand in the controls when they
// come. Beside it, a twin ticked alike whose controls were built at once: once
// both are shown, a user and a screen reader can tell them in nothing.
void DialogTest::controlsBuiltAtFirstShow()
{
    auto waiting = started();
    auto built = started();
    built->dialog->buildShownControls();
    for (UiRig* rig : {waiting.get(), built.get()}) {
        rig->ip.setEntry(makeRow(2, "veth0", 7000, 7000));
        rig->dialog->tick();
        rig->dialog->cboIfName->setText(QStringLiteral("veth1"));
        rig->ip.setEntry(makeRow(3, "veth1", 1000, 500));
        rig->dialog->tick();  // a new link's first count is its baseline
        rig->ip.setEntry(makeRow(3, "veth1", 1000 + 38400, 500 + 1024));
        rig->dialog->tick();
    }
    fIfTable& d = *waiting->dialog;
    QVERIFY(!d.shownControlsBuilt());
    QVERIFY(d.findChildren<QLineEdit*>().isEmpty());
    QVERIFY(d.findChildren<QGroupBox*>().isEmpty());
    QVERIFY(d.findChildren<QPushButton*>().isEmpty());
    QCOMPARE(d.findChildren<QLabel*>(), (QList<QLabel*>{d.sendLabel, d.getLabel}));
    QVERIFY(!d.Text1[0] && !d.getValue && !d.Label5 && !d.Command1);
    QCOMPARE(d.getLabel->text(), QStringLiteral("39,400"));
    QCOMPARE(d.sendLabel->text(), QStringLiteral("1,524"));
    QCOMPARE(waiting->meter().Label1->text(), QStringLiteral("37.5"));

    waiting->meter().settingsCommand();
    built->meter().settingsCommand();
    QVERIFY(d.isVisible() && d.shownControlsBuilt());
    QCOMPARE(d.findChildren<QLineEdit*>().size(), 9);
    // What the last tick wrote, for veth1, though the settings command put veth0 back in the list.
    QCOMPARE(d.cboIfName->text(), QStringLiteral("veth0"));
    QCOMPARE(d.Text1[1]->text(), QStringLiteral("198.51.100.7"));
    QCOMPARE(d.Text1[2]->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(d.getValue->text(), QStringLiteral("37.5"));
    QCOMPARE(d.sendValue->text(), QStringLiteral("1.00"));
    QCOMPARE(d.Label5->text(), QStringLiteral(u"(0KB ～ 999KBでグラフ表示)"));
    QCOMPARE(describeControls(d), describeControls(*built->dialog));
    QCOMPARE(d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
             (QList<QWidget*>{d.Frame2, d.Frame1, d.Command3, d.Command1, d.Command2, d.sendLabel, d.getLabel}));
    for (std::size_t i = 0; i < d.Text1.size(); ++i)
        QCOMPARE(d.Text1[i]->text(), built->dialog->Text1[i]->text());

    const QList<QWidget*> expected{d.Combo1, d.Combo2, d.Command1, d.Command2, d.cboIfName, d.Text1[0],
                                   d.Command3, d.Text1[1], d.Text1[2], d.Text1[3], d.Text1[4], d.Text1[5],
                                   d.Text1[6], d.Text1[7], d.Text1[8]};
    QCOMPARE(tabStops(d), expected);
    QCOMPARE(d.focusWidget(), d.Combo1);
    QVERIFY(d.Command1->isDefault());
    QTest::keyClick(d.Combo1, Qt::Key_Return);  // Enter still presses "設定"
    QVERIFY(!d.isVisible());
    QCOMPARE(waiting->readConfig(), QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=") +
                                        QByteArray::number(waiting->meter().positionTwips().x()) +
                                        QByteArray("\r\nWindowY=") +
                                        QByteArray::number(waiting->meter().positionTwips().y()));
}

QTEST_MAIN(DialogTest)
#include "tst_dialog.moc"
