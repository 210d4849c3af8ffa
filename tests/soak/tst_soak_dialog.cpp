// SPDX-License-Identifier: GPL-3.0-or-later
// 100,000 ticks through the real dialog and strip (offscreen), driven as a user
// and the network would: wraps, vanished interfaces, refreshes (some finding no
// adapter, with its error box), unit and adapter choices, and apply, which
// writes config.ini. Every tick's strip stays sound, and memory stays flat.
#include "app_state.h"
#include "fiftable.h"
#include "form1.h"
#include "resident_memory.h"
#include "scripted_ip_helper.h"
#include "soak_network.h"
#include "soak_schedule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QStringList kUnits{"B", "KB", "MB"};

// Closes the error box a refresh without adapters raises, as the user would.
void closeTheErrorBoxSoon()
{
    QTimer::singleShot(0, qApp, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
}

struct DialogUnderSoak {
    explicit DialogUnderSoak(const QString& folder)
        : dialog(ip, state, {folder, QDir(folder).filePath(QStringLiteral("velkaro.lock"))}, [](int) {})
    {
        network.scriptRefresh();
        started = dialog.Load();
        // The soak drives every tick itself, at its own pace.
        dialog.Timer1.stop();
        // It clicks the buttons of the hidden dialog too, before any show.
        dialog.buildShownControls();
    }

    void chooseAdapter(int n)
    {
        if (dialog.cboIfName->count() > 0)
            dialog.cboIfName->setText(dialog.cboIfName->itemText(n % dialog.cboIfName->count()));
    }

    void refresh()
    {
        network.scriptRefresh();
        if (network.links().size() == 1)  // loopback alone: the adapter list's error box comes
            closeTheErrorBoxSoon();
        dialog.Command3->click();
        ip.entryIndices.clear();  // the helper's own call records
        ip.ifTableSizesIn.clear();
        ip.adaptersSizesIn.clear();
    }

    testsupport::ScriptedIpHelper ip;
    soak::SoakNetwork network{ip};
    AppState state;
    fIfTable dialog;
    fIfTable::Startup started;
};

// The shared schedule, carried out through the dialog's controls; now and
// then the dialog is shown again.
void happenBefore(int i, DialogUnderSoak& d)
{
    soak::happenBefore(i, d.network, d.dialog.cboIfName->text().toStdString(),
                       {.chooseUnits =
                            [&d](int round) {
                                d.dialog.Combo1->setText(kUnits[round % kUnits.size()]);
                                d.dialog.Combo2->setText(kUnits[(round + 1) % kUnits.size()]);
                            },
                        .chooseAdapter = [&d](int n) { d.chooseAdapter(n); },
                        .refresh = [&d] { d.refresh(); },
                        .apply = [&d] { d.dialog.Command1->click(); },  // AppState, unit labels, config.ini
                        .extra =
                            [&d](int tick) {
                                if (tick % 3001 == 0)
                                    d.dialog.meter().settingsCommand();
                            }});
}

QString unsoundness(DialogUnderSoak& d, bool watchedAnswers)
{
    Form1& strip = d.dialog.meter();
    if (d.dialog.cboIfName->currentIndex() < 0)
        return {};  // the tick stops before the values: the strip keeps what it showed
    const QString receive = strip.Label1->text();
    const QString send = strip.Label2->text();
    for (const auto& [text, bar] : {std::pair{receive, strip.receiveBar()}, std::pair{send, strip.sendBar()}}) {
        if (const QString wrong = soak::unsoundValue(text, bar); !wrong.isEmpty())
            return wrong;
    }
    if (d.dialog.getValue->text() != receive || d.dialog.sendValue->text() != send)
        return QStringLiteral("dialog shows %1 / %2, strip %3 / %4")
            .arg(d.dialog.getValue->text(), d.dialog.sendValue->text(), receive, send);
    if (!watchedAnswers && (receive != QLatin1String("0.00") || send != QLatin1String("0.00")))
        return QStringLiteral("a vanished interface shows %1 / %2").arg(receive, send);
    return {};
}

QtMessageHandler testLogHandler = nullptr;

// The offscreen platform has no window shape and no stacking; it says so at
// every tick, which would drown the test's own messages.
void dropOffscreenLimits(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    testLogHandler(type, context, message);
}

}  // namespace

class SoakDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testLogHandler = qInstallMessageHandler(dropOffscreenLimits); }
    void cleanupTestCase() { qInstallMessageHandler(testLogHandler); }
    void hundredThousandTicks();
};

void SoakDialogTest::hundredThousandTicks()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DialogUnderSoak d(folder.path());
    QCOMPARE(d.started, fIfTable::Startup::Running);

    long long baseline = -1;
    for (int i = 1; i <= soak::kTicks; ++i) {
        happenBefore(i, d);
        const bool watchedAnswers = d.network.answers(d.dialog.cboIfName->text().toStdString());
        d.dialog.tick();
        QCoreApplication::processEvents();  // the strip repaints as it would each second
        const QString wrong = unsoundness(d, watchedAnswers);
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(wrong)));
        if (i == soak::kWarmUpTicks)
            baseline = soak::residentBytes();
    }
    QCOMPARE(d.ip.unscriptedCalls, 0);

    // The last apply's units are what config.ini holds.
    QFile config(QDir(folder.path()).filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    QVERIFY2(text.startsWith(("sendUnit=" + d.state.sendUnit + "\r\ngetUnit=" + d.state.getUnit + "\r\n").toUtf8()),
             text.constData());

    soak::verifyFlatMemory(baseline);
}

int main(int argc, char** argv)
{
    // Logic and memory, not pixels: the real widgets on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SoakDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak_dialog.moc"
