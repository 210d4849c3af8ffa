// SPDX-License-Identifier: GPL-3.0-or-later
// The restart command a session manager is given: run as a manager runs it
// (each element an argument), it starts the program in the folder, whatever
// characters the folder's name holds, and starts nothing when the folder is gone.
#include "session_restart.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class SessionRestartTest : public QObject {
    Q_OBJECT

private slots:
    void startsInTheFolder_data();
    void startsInTheFolder();
    void missingFolderStartsNothing();
};

void SessionRestartTest::startsInTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("meter");
    QTest::newRow("spaces and quotes") << QStringLiteral("my \"own\" 'meter'");
    QTest::newRow("shell text") << QStringLiteral("$(touch x); `id` && *");
    QTest::newRow("a leading dash") << QStringLiteral("-P");
    QTest::newRow("Japanese") << QStringLiteral(u"設定");
}

void SessionRestartTest::startsInTheFolder()
{
    QFETCH(QString, name);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.filePath(name);
    QVERIFY(QDir().mkpath(folder));
    // A stand-in program that says where it runs and with what.
    const QStringList command = ui::restartCommandIn(folder, QStringLiteral("/bin/sh"),
                                                     {QStringLiteral("-c"), QStringLiteral("pwd; echo \"$0\"")});
    QProcess run;
    run.setWorkingDirectory(top.path());
    run.start(command.first(), command.mid(1));
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(run.readAllStandardOutput()), folder + QStringLiteral("\n/bin/sh\n"));
    QCOMPARE(QDir(top.path()).entryList(QDir::Files), QStringList{});
}

void SessionRestartTest::missingFolderStartsNothing()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString marker = top.filePath("started");
    const QStringList command =
        ui::restartCommandIn(top.filePath("gone"), QStringLiteral("/usr/bin/touch"), {marker});
    QProcess run;
    run.start(command.first(), command.mid(1));
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(!QFile::exists(marker));
    // Without a folder (the current one was deleted) the program alone.
    QCOMPARE(ui::restartCommandIn(QString(), QStringLiteral("/usr/bin/velkaro"), {"-session", "id"}),
             (QStringList{"/usr/bin/velkaro", "-session", "id"}));
}

QTEST_GUILESS_MAIN(SessionRestartTest)
#include "tst_session_restart.moc"
