// SPDX-License-Identifier: GPL-3.0-or-later
// Reading config.ini from a real file: the line rules, the failures and where
// they stop, and that the file is never left open.
#include "settings/config_file.h"
#include "settings_recorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using settings::FileRead;
using settings::SettingsError;

// Puts chosen bytes into a real config.ini, has FileRead parse it, and compares what reached a
// SettingsRecorder with what the row expects. writeConfig makes the file, the recorder keeps the
// applied settings in call order, and a SettingsError tells the line where reading stopped. The
// temporary directory lives as long as the test object, so each row of lines() overwrites the file
// of the row before. heldOpen then looks through the process's own descriptors, on the failure
// paths as well as after a full read. Files that cannot be read at all must throw before a single
// setting is applied.
class ConfigReadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void lines_data();
    void lines();
    void unreadable_data();
    void unreadable();
    void oversizedFile();

private:
    QString writeConfig(const QByteArray& bytes);
    QTemporaryDir dir_;
};

// Runs before each test function and each data row; a failed check here keeps the row from running
// against a directory that does not exist.
void ConfigReadTest::init() { QVERIFY(dir_.isValid()); }

QString ConfigReadTest::writeConfig(const QByteArray& bytes)
{
    const QString path = dir_.filePath(settings::kConfigFileName);
    QFile file(path);
    // QVERIFY expands to a plain return, which a function returning QString cannot use, so a
    // broken setup ends the process instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    // The QFile is destroyed on return, which flushes the bytes and closes the descriptor.
    // FileRead therefore sees the whole file, and heldOpen cannot mistake the test's own handle
    // for a leak.
    return path;
}

// Whether any descriptor of this process still refers to path.
static bool heldOpen(const QString& path)
{
    // The links under /proc/self/fd show resolved paths, so a temporary directory reached through
    // a symbolic link would never match without this.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == canonical)
            return true;
    return false;
}

// Each row gives the raw bytes, the expected recorder calls as key=value in order, and the line,
// counted from 1, where the read must fail. Settings applied before a failure stay in the expected
// list.
void ConfigReadTest::lines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("applied");
    QTest::addColumn<int>("failedLine");  // 0: read to the end without failure

    const QStringList example{"sendUnit=KB", "getUnit=MB", "WindowX=14310", "WindowY=585"};
    QTest::newRow("as written") << QByteArray("sendUnit=KB\r\ngetUnit=MB\r\nWindowX=14310\r\nWindowY=585")
                                << example << 0;
    QTest::newRow("with final CR LF") << QByteArray("sendUnit=KB\r\ngetUnit=MB\r\nWindowX=14310\r\nWindowY=585\r\n")
                                      << example << 0;
    QTest::newRow("empty file") << QByteArray() << QStringList() << 0;
    QTest::newRow("units only") << QByteArray("sendUnit=B\r\ngetUnit=KB\r\n")
                                << QStringList{"sendUnit=B", "getUnit=KB"} << 0;
    // Nothing is merged while reading: both sendUnit lines reach the recorder, and MB wins only
    // because it is applied last.
    QTest::newRow("any order, later line wins")
        << QByteArray("WindowY=585\r\nsendUnit=B\r\nWindowX=1\r\nsendUnit=MB")
        << QStringList{"WindowY=585", "sendUnit=B", "WindowX=1", "sendUnit=MB"} << 0;
    QTest::newRow("empty unit") << QByteArray("sendUnit=") << QStringList{"sendUnit="} << 0;
    QTest::newRow("fields past the value ignored") << QByteArray("sendUnit=KB=MB") << QStringList{"sendUnit=KB"} << 0;
    // With a blank before the = the line counts as no known key. It is skipped without a failure,
    // unlike a bare known key, which stops the read.
    QTest::newRow("blank ends the key") << QByteArray("sendUnit = KB") << QStringList() << 0;
    QTest::newRow("blank kept in the value") << QByteArray("sendUnit= KB") << QStringList{"sendUnit= KB"} << 0;
    QTest::newRow("key case matters") << QByteArray("sendunit=KB") << QStringList() << 0;
    QTest::newRow("unit not validated") << QByteArray("sendUnit=GB\r\ngetUnit=\xe3\x82\xad\xe3\x83\xad")
                                        << QStringList{"sendUnit=GB", QString::fromUtf8("getUnit=キロ")} << 0;
    // Only sendUnit is applied: an unknown key and an empty key are passed over just like the
    // section line and the comments.
    QTest::newRow("section line and comments skipped")
        << QByteArray("[Settings]\r\n; note\r\n# note\r\nsendUnit=KB\r\nother=1\r\n=x")
        << QStringList{"sendUnit=KB"} << 0;
    // Positions are single precision. Near 100 million floats lie 8 apart, so 99999999 becomes
    // 100000000.
    QTest::newRow("positions not clamped")
        << QByteArray("WindowX=-150\r\nWindowY=99999999")
        << QStringList{"WindowX=-150", "WindowY=100000000"} << 0;
    // Blanks around a number are tolerated, while in a unit they are part of the value. 12345680
    // is below 2^24, so the float holds it exactly.
    QTest::newRow("fraction, exponent, blanks around")
        << QByteArray("WindowX=0.5\r\nWindowY= 1.234568e+07 ")
        << QStringList{"WindowX=0.5", "WindowY=12345680"} << 0;
    QTest::newRow("CR alone ends a line") << QByteArray("sendUnit=KB\rgetUnit=MB")
                                          << QStringList{"sendUnit=KB", "getUnit=MB"} << 0;
    // Line ends as editors write them: every form ends a line, and line ends
    // at the very end are no lines; an empty line before the last one stops.
    QTest::newRow("LF alone ends a line too") << QByteArray("sendUnit=KB\ngetUnit=MB\nWindowX=1\n")
                                              << QStringList{"sendUnit=KB", "getUnit=MB", "WindowX=1"} << 0;
    QTest::newRow("mixed line ends") << QByteArray("sendUnit=KB\ngetUnit=MB\r\nWindowX=1\rWindowY=2")
                                     << QStringList{"sendUnit=KB", "getUnit=MB", "WindowX=1", "WindowY=2"} << 0;
    QTest::newRow("two final LF") << QByteArray("sendUnit=KB\ngetUnit=MB\n\n")
                                  << QStringList{"sendUnit=KB", "getUnit=MB"} << 0;
    // After KB come four line ends: CR LF, LF, CR, CR LF. The first ends the line, and the other
    // three are at the very end, so they make no empty line.
    QTest::newRow("final line ends of every form") << QByteArray("sendUnit=KB\r\n\n\r\r\n")
                                                   << QStringList{"sendUnit=KB"} << 0;
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n") << QStringList() << 0;
    QTest::newRow("empty line in the middle, LF") << QByteArray("sendUnit=KB\n\ngetUnit=MB\n")
                                                  << QStringList{"sendUnit=KB"} << 2;
    QTest::newRow("empty line first") << QByteArray("\r\nsendUnit=KB") << QStringList() << 1;
    QTest::newRow("LF CR is two line ends") << QByteArray("sendUnit=KB\n\rgetUnit=MB")
                                            << QStringList{"sendUnit=KB"} << 2;
    QTest::newRow("blank, not empty, at the end") << QByteArray("sendUnit=KB\r\n \r\n")
                                                  << QStringList{"sendUnit=KB"} << 0;

    QTest::newRow("position not a number") << QByteArray("sendUnit=B\r\nWindowX=abc\r\ngetUnit=MB")
                                           << QStringList{"sendUnit=B"} << 2;
    QTest::newRow("position empty") << QByteArray("getUnit=MB\r\nWindowX=\r\nWindowY=1")
                                    << QStringList{"getUnit=MB"} << 2;
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38.
    QTest::newRow("position beyond single precision") << QByteArray("WindowX=1\r\nWindowY=1e39")
                                                      << QStringList{"WindowX=1"} << 2;
    QTest::newRow("position infinite") << QByteArray("WindowY=inf") << QStringList() << 1;
    QTest::newRow("position with group separator") << QByteArray("WindowX=14,310") << QStringList() << 1;
    QTest::newRow("known key without =") << QByteArray("sendUnit=B\r\ngetUnit\r\nWindowX=1")
                                         << QStringList{"sendUnit=B"} << 2;
    QTest::newRow("blank line at the end") << QByteArray("sendUnit=KB\r\ngetUnit=MB\r\n\r\n")
                                           << QStringList{"sendUnit=KB", "getUnit=MB"} << 0;
    QTest::newRow("CR CR makes an empty line") << QByteArray("sendUnit=KB\r\r\ngetUnit=MB")
                                               << QStringList{"sendUnit=KB"} << 2;
}

void ConfigReadTest::lines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, applied);
    QFETCH(int, failedLine);

    const QString path = writeConfig(file);
    SettingsRecorder recorder;
    // Stays 0 when nothing is thrown, which is what failedLine holds for a complete read.
    int stoppedAt = 0;
    try {
        FileRead(settings::ConfigFolder(dir_.path()), settings::kConfigFileName, recorder);
    } catch (const SettingsError& e) {
        stoppedAt = e.line();
        QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
    }
    QCOMPARE(recorder.calls, applied);
    QCOMPARE(stoppedAt, failedLine);
    // The same file is written again later in the run: nothing may hold it.
    QVERIFY(!heldOpen(path));
}

void ConfigReadTest::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("absent.ini");
    // The name . leads to the folder itself, which exists but is not a file that can be read.
    QTest::newRow("a directory") << QStringLiteral(".");
}

void ConfigReadTest::unreadable()
{
    QFETCH(QString, name);
    SettingsRecorder recorder;
    QVERIFY_THROWS_EXCEPTION(SettingsError, FileRead(settings::ConfigFolder(dir_.path()), name, recorder));
    QVERIFY(recorder.calls.isEmpty());
}

// A huge file is refused whole instead of being read into memory.
void ConfigReadTest::oversizedFile()
{
    // The first line is valid on purpose: a reader that started parsing before looking at the size
    // would leave sendUnit=KB in the recorder.
    const QString path = writeConfig("sendUnit=KB\r\n");
    QFile file(path);
    // One byte over the limit is the smallest size that must be refused. The QFile is never
    // opened, so it holds no descriptor when heldOpen looks.
    QVERIFY(file.resize(settings::kMaxConfigBytes + 1));  // sparse: costs no disk
    SettingsRecorder recorder;
    QVERIFY_THROWS_EXCEPTION(SettingsError,
                             FileRead(settings::ConfigFolder(dir_.path()), settings::kConfigFileName, recorder));
    QVERIFY(recorder.calls.isEmpty());
    QVERIFY(!heldOpen(path));
}

QTEST_GUILESS_MAIN(ConfigReadTest)
#include "tst_config_read.moc"
