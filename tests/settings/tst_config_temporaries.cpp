// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files of saves that did not finish: a save killed during its
// data sync leaves one, the next save in the folder removes it, and nothing
// else goes: not another running save's file, not a file that only looks like
// one.
#include "confined_child.h"
#include "settings/config_file.h"
#include "settings/temporary_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using settings::FileSave;
using settings::SavedSettings;

// The save's data sync, as this program links it: a child that is to stall
// tells the test through this pipe and then waits in the sync until a signal
// ends it, as a save on a slow disk does when the session ends.
static int stallReport = -1;

extern "C" int fdatasync(int fd)
{
    if (stallReport >= 0) {
        const char stalled = 's';
        if (::write(stallReport, &stalled, 1) == 1)
            for (;;)
                ::pause();
    }
    return int(::syscall(SYS_fdatasync, fd));
}

namespace {

const SavedSettings kFirst{"MB", "B", 15, 30};
const SavedSettings kSecond{"KB", "KB", 14310, 585};
const QByteArray kSecondText = "sendUnit=KB\r\ngetUnit=KB\r\nWindowX=14310\r\nWindowY=585";
const QByteArray kLookalike = ".config.ini.0123456789abc";

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList temporariesIn(const QString& dir)
{
    QStringList found;
    for (const QString& entry : entriesOf(dir))
        if (settings::isTemporaryName(QFile::encodeName(entry), "config.ini"))
            found << entry;
    return found;
}

void save(const QString& dir, const SavedSettings& settings)
{
    FileSave(settings::ConfigFolder(dir), settings::kConfigFileName, settings);
}

// A child that saves into dir and stands in its data sync; its pid once it
// does, -1 (the child ended) when it never gets there.
pid_t startStalledSave(const QString& dir)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGTERM, SIG_DFL);  // as the program has it: a SIGTERM ends it at once
        stallReport = fds[1];
        try {
            save(dir, kFirst);
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char stalled = 0;
    const bool there = pid > 0 && ::poll(&ready, 1, 20000) == 1 && ::read(fds[0], &stalled, 1) == 1;
    ::close(fds[0]);
    if (!there && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

bool endedBySigterm(pid_t pid)
{
    int status = 0;
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

}  // namespace

class ConfigTemporariesTest : public QObject {
    Q_OBJECT

private slots:
    void killedSaveIsCleanedUpByTheNextSave();
    void onlyUnfinishedSavesGo_data();
    void onlyUnfinishedSavesGo();
    void namesAreOfOneForm();
};

void ConfigTemporariesTest::killedSaveIsCleanedUpByTheNextSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    save(dir.path(), kFirst);

    const pid_t stalled = startStalledSave(dir.path());
    QVERIFY2(stalled > 0, "the child's save never reached its data sync");
    const QStringList left = temporariesIn(dir.path());
    QCOMPARE(left.size(), 1);

    // A save beside the running one leaves the running one's file alone.
    save(dir.path(), kSecond);
    QCOMPARE(temporariesIn(dir.path()), left);
    QCOMPARE(contentOf(dir.filePath("config.ini")), kSecondText);

    QVERIFY(endedBySigterm(stalled));
    QCOMPARE(temporariesIn(dir.path()), left);  // what the fault leaves
    save(dir.path(), kSecond);
    QCOMPARE(entriesOf(dir.path()), QStringList{"config.ini"});
    QCOMPARE(contentOf(dir.filePath("config.ini")), kSecondText);
}

void ConfigTemporariesTest::onlyUnfinishedSavesGo_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");

    QTest::newRow("an unfinished save's") << kLookalike << "file" << true;
    QTest::newRow("one given a write-only mode") << QByteArray(".config.ini.3w5e11264sgsf") << "write-only" << true;
    QTest::newRow("held by a running save") << kLookalike << "locked" << false;
    QTest::newRow("a backup") << QByteArray(".config.ini.bak") << "file" << false;
    QTest::newRow("12 digits") << QByteArray(".config.ini.0123456789ab") << "file" << false;
    QTest::newRow("capitals") << QByteArray(".config.ini.0123456789ABC") << "file" << false;
    QTest::newRow("past 64 bits") << QByteArray(".config.ini.3w5e11264sgsg") << "file" << false;
    QTest::newRow("no leading dot") << QByteArray("config.ini.0123456789abc") << "file" << false;
    QTest::newRow("another file's") << QByteArray(".settings.ini.0123456789abc") << "file" << false;
    QTest::newRow("a folder") << kLookalike << "folder" << false;
    QTest::newRow("a symbolic link") << kLookalike << "link" << false;
    QTest::newRow("a FIFO") << kLookalike << "fifo" << false;
    QTest::newRow("a file with a second name") << kLookalike << "hard link" << false;
    if (::geteuid() == 0)
        QTest::newRow("another user's") << kLookalike << "foreign" << false;
}

void ConfigTemporariesTest::onlyUnfinishedSavesGo()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(entry)));
    const QByteArray target = QFile::encodeName(dir.filePath("target"));
    QVERIFY(QFile(QString::fromLocal8Bit(target)).open(QIODevice::WriteOnly));

    int held = -1;
    if (kind == "folder")
        QVERIFY(::mkdir(path, 0700) == 0);
    else if (kind == "link")
        QVERIFY(::symlink(target, path) == 0);
    else if (kind == "fifo")
        QVERIFY(::mkfifo(path, 0600) == 0);
    else if (kind == "hard link")
        QVERIFY(::link(target, path) == 0);
    else {
        held = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kind == "write-only" ? 0200 : 0600);
        QVERIFY(held >= 0);
        if (kind == "foreign")
            QVERIFY(::fchown(held, 65534, 65534) == 0);
        if (kind == "locked")
            QVERIFY(::flock(held, LOCK_EX) == 0);
        else
            ::close(held);
    }

    if (kind == "write-only") {
        // Without privilege, as a user saves: the file cannot be opened for reading.
        const settingstest::ChildReport report = settingstest::runAsUnprivilegedUser([&] {
            save(dir.path(), kSecond);
            return QString();
        });
        QVERIFY2(report.status == settingstest::ChildReport::Status::Done, qPrintable(report.message));
        QVERIFY2(report.message.isEmpty(), qPrintable(report.message));
    } else {
        save(dir.path(), kSecond);
    }
    if (kind == "locked")
        ::close(held);
    struct stat st {};
    QCOMPARE(::lstat(path, &st) != 0, removed);
    QCOMPARE(contentOf(dir.filePath("config.ini")), kSecondText);
    QVERIFY(::lstat(target, &st) == 0);
}

void ConfigTemporariesTest::namesAreOfOneForm()
{
    for (int i = 0; i < 200; ++i) {
        const QByteArray name = settings::temporaryName("config.ini");
        QVERIFY2(settings::isTemporaryName(name, "config.ini"), name.constData());
        QVERIFY(!settings::isTemporaryName(name, "other.ini"));
    }
}

QTEST_GUILESS_MAIN(ConfigTemporariesTest)
#include "tst_config_temporaries.moc"
