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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kTicks = 100'000;
constexpr int kWarmUpTicks = 10'000;  // one whole round of the events below
const QStringList kUnits{"B", "KB", "MB"};
// The display rule's shapes; a last decimal may carry into the next range's look
// (99.96 shows 100.0, 9.996 shows 10.00).
const QRegularExpression kDisplayText(
    QStringLiteral("^(999|[1-9]\\d\\d|100\\.0|[1-9]\\d\\.\\d|10\\.00|\\d\\.\\d\\d)$"));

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

void happenBefore(int i, DialogUnderSoak& d)
{
    const std::string watched = d.dialog.cboIfName->text().toStdString();
    if (i % 1000 == 500)
        d.network.vanish(watched, 2);
    if (i % 5000 == 2500)
        d.network.nearWrap(watched);
    if (i % 97 == 0) {
        d.dialog.Combo1->setText(kUnits[(i / 97) % kUnits.size()]);
        d.dialog.Combo2->setText(kUnits[(i / 97 + 1) % kUnits.size()]);
    }
    if (i % 1500 == 750)
        d.chooseAdapter(i / 1500);
    if (i % 10000 == 9000) {
        d.network.replaceAdapters(0);
        d.refresh();
    }
    if (i % 2000 == 1999) {
        if ((i / 2000) % 2 == 0)
            d.network.replaceAdapters(1 + (i / 4000) % 3);
        d.refresh();
    }
    if (i % 331 == 0)
        d.dialog.Command1->click();  // apply: AppState, unit labels, config.ini
    if (i % 3001 == 0)
        d.dialog.meter().settingsCommand();  // the dialog is shown again
    d.network.advance();
}

QString unsoundness(DialogUnderSoak& d, bool watchedAnswers)
{
    Form1& strip = d.dialog.meter();
    if (d.dialog.cboIfName->currentIndex() < 0)
        return {};  // the tick stops before the values: the strip keeps what it showed
    const QString receive = strip.Label1->text();
    const QString send = strip.Label2->text();
    for (const auto& [text, bar] : {std::pair{receive, strip.receiveBar()}, std::pair{send, strip.sendBar()}}) {
        if (!kDisplayText.match(text).hasMatch())
            return QStringLiteral("display text '%1'").arg(text);
        if (bar.height < 0 || bar.height > 9990 || bar.top + bar.height != 10000)
            return QStringLiteral("bar top %1 height %2").arg(bar.top).arg(bar.height);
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
    for (int i = 1; i <= kTicks; ++i) {
        happenBefore(i, d);
        const bool watchedAnswers = d.network.answers(d.dialog.cboIfName->text().toStdString());
        d.dialog.tick();
        QCoreApplication::processEvents();  // the strip repaints as it would each second
        const QString wrong = unsoundness(d, watchedAnswers);
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(wrong)));
        if (i == kWarmUpTicks)
            baseline = soak::residentBytes();
    }
    QCOMPARE(d.ip.unscriptedCalls, 0);

    // The last apply's units are what config.ini holds.
    QFile config(QDir(folder.path()).filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    QVERIFY2(text.startsWith(("sendUnit=" + d.state.sendUnit + "\r\ngetUnit=" + d.state.getUnit + "\r\n").toUtf8()),
             text.constData());

    const long long growth = soak::residentBytes() - baseline;
    qInfo("resident set grew by %lld bytes after the warm-up", growth);
    if (!soak::kResidentSetIsMeaningful) {
        qInfo("not checked: under AddressSanitizer the resident set holds its quarantine; "
              "LeakSanitizer checks at exit instead");
        return;
    }
    QVERIFY(baseline > 0);
    QVERIFY2(growth < soak::kAllowedGrowthBytes, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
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
