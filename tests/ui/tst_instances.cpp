// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as separate processes: one instance per session (ten
// started at once, a holder killed and started again) and the display check.
#include "instance_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Ten Qt processes starting at once are slow under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kQuickExitMs = 15000;
#else
constexpr int kQuickExitMs = 3000;
#endif

// Each test has its own runtime directory (the lock) and working folder.
struct Session {
    QTemporaryDir runtime;
    QTemporaryDir work;
    std::vector<std::unique_ptr<QProcess>> programs;

    QString lockPath() const { return runtime.filePath(QStringLiteral("velkaro.lock")); }

    QProcess& start()
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(work.path());
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(QStringLiteral(VELKARO_BINARY), {});
        programs.push_back(std::move(program));
        return *programs.back();
    }

    // True while some process holds the instance lock.
    bool lockHeld() const
    {
        ui::InstanceLock probe;
        return probe.acquire(lockPath()) == ui::InstanceLock::Outcome::HeldElsewhere;
    }

    ~Session()
    {
        for (auto& p : programs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
};

}  // namespace

class InstancesTest : public QObject {
    Q_OBJECT

private slots:
    void tenStartsAtOnce();
    void killedHolderIsTakenOver();
    void noDisplay_data();
    void noDisplay();
};

void InstancesTest::tenStartsAtOnce()
{
    Session session;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i)
        session.start();
    // Of these ten starts.
    auto finished = [&] {
        return std::count_if(session.programs.begin(), session.programs.begin() + 10,
                             [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(finished(), 9, kQuickExitMs);
    QVERIFY(clock.elapsed() <= kQuickExitMs);
    for (const auto& p : session.programs)
        if (p->state() == QProcess::NotRunning) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    // The one left keeps running and holds the lock; nothing wrote a file.
    // A later start, which finds the lock held and ends, is the time given
    // to the one left to show that it stays.
    QProcess& late = session.start();
    QVERIFY(late.waitForFinished(kQuickExitMs));
    QCOMPARE(late.exitCode(), 0);
    QCOMPARE(finished(), 9);
    QVERIFY(session.lockHeld());
    QVERIFY(!QFile::exists(session.work.filePath(QStringLiteral("config.ini"))));
}

void InstancesTest::killedHolderIsTakenOver()
{
    Session session;
    QProcess& first = session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session.lockHeld(), 10000);
    first.kill();  // SIGKILL: no chance to clean anything up
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(QFile::exists(session.lockPath()));  // the stale file stays behind
    QVERIFY(!session.lockHeld());

    QProcess& again = session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session.lockHeld(), 10000);
    QCOMPARE(again.state(), QProcess::Running);
    // and it is the one instance now: a further start ends at once.
    QProcess& third = session.start();
    QVERIFY(third.waitForFinished(kQuickExitMs));
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(again.state(), QProcess::Running);
}

void InstancesTest::noDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY
    QTest::addColumn<QString>("advice");
    const QString session = QStringLiteral(u"デスクトップのセッションの中で起動してください");
    const QString xwayland = QStringLiteral(u"XWayland が必要です");
    QTest::newRow("no DISPLAY") << "" << "" << "" << session;
    QTest::newRow("no X server there") << ":9876" << "" << "" << session;
    QTest::newRow("Wayland without XWayland") << "" << "wayland" << "" << session;
    // The user is in a Wayland session: it is XWayland that is missing.
    QTest::newRow("Wayland session, no DISPLAY") << "" << "" << "wayland-0" << xwayland;
}

void InstancesTest::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, wayland);
    QFETCH(QString, advice);
    QTemporaryDir work;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!wayland.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(VELKARO_BINARY), {});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral(u"X ディスプレイに接続できません")), qPrintable(err));
    QVERIFY2(err.contains(advice), qPrintable(err));
}

QTEST_GUILESS_MAIN(InstancesTest)
#include "tst_instances.moc"
