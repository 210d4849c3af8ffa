// SPDX-License-Identifier: GPL-3.0-or-later
// Writing config.ini: the exact bytes, the round trip, and that a save which
// cannot happen leaves the old file as it was.
#include "confined_child.h"
#include "settings/config_file.h"
#include "settings_recorder.h"
#include "skip_or_fail.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <unistd.h>
#include <limits>

using settings::FileRead;
using settings::FileSave;
using settings::SavedSettings;
using settings::SettingsError;
using settingstest::ChildReport;

// Saves settings with FileSave and checks the file byte by byte, then reads it back with FileRead,
// or checks that a refused save changed nothing. Each test and each data row works in its own
// temporary directory, made by init and removed by cleanup. The tests that need permission bits or
// a full disk run their save in a child through the settingstest helpers. The code there reports
// by returning a text, empty for success, which the parent checks afterwards. Where the system
// does not offer the needed namespaces, those tests are skipped.
Q_DECLARE_METATYPE(SavedSettings)

class ConfigSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesAndReadsBack_data();
    void writesAndReadsBack();
    void replacesWholeFileKeepingMode();
    void nonFinitePositionKeepsOldFile();
    void unwritableKeepsOldFile_data();
    void unwritableKeepsOldFile();
    void fullFilesystem_data();
    void fullFilesystem();

private:
    QString configPath() const { return dir_->filePath(settings::kConfigFileName); }
    settings::ConfigFolder folder() const { return settings::ConfigFolder(dir_->path()); }
    // Held by pointer so that init can make a new directory for every row and cleanup can remove
    // it by resetting.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Differs from kNewSettings in all four values, so a partly written or mixed file matches neither
// the old text nor the new one.
static const QByteArray kOldContent = "sendUnit=MB\r\ngetUnit=B\r\nWindowX=15\r\nWindowY=30";
static const SavedSettings kNewSettings{"KB", "KB", 14310, 585};

// An unreadable file gives a marker text instead of empty bytes, so it cannot pass for an empty
// file in a comparison.
static QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

static bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Empty when FileSave failed, kept the old content and left nothing behind
// in the directory but what was there before.
static QString checkRefusedSave(const QString& dirPath,
                                const QStringList& entries = {settings::kConfigFileName})
{
    const QString path = QDir(dirPath).filePath(settings::kConfigFileName);
    try {
        FileSave(settings::ConfigFolder(dirPath), settings::kConfigFileName, kNewSettings);
        return QStringLiteral("the save reported success");
    } catch (const SettingsError&) {
    }
    if (contentOf(path) != kOldContent)
        return QStringLiteral("old content lost: ") + QString::fromLatin1(contentOf(path).toPercentEncoding());
    // Hidden entries are listed too, so a temporary file with a leading dot is noticed. QDir sorts
    // by name, so entries must be given in that order.
    const QStringList left = QDir(dirPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != entries)
        return QStringLiteral("left behind: ") + left.join(u' ');
    return {};
}

void ConfigSaveTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ConfigSaveTest::cleanup()
{
    // Restore bits a test took away, or the directory cannot be removed.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Undoes the default locale set by writesAndReadsBack, which would otherwise carry over into
    // later rows and tests.
    QLocale::setDefault(QLocale::system());
    dir_.reset();
}

void ConfigSaveTest::writesAndReadsBack_data()
{
    QTest::addColumn<QLocale>("locale");
    // A column of this type needs the metatype declaration at the top.
    QTest::addColumn<SavedSettings>("saved");
    QTest::addColumn<QByteArray>("file");

    const QLocale c = QLocale::c();
    QTest::newRow("usual") << c << SavedSettings{"KB", "MB", 14310, 585}
                           << QByteArray("sendUnit=KB\r\ngetUnit=MB\r\nWindowX=14310\r\nWindowY=585");
    QTest::newRow("empty units, negative, zero") << c << SavedSettings{"", "", -150, 0}
                                                 << QByteArray("sendUnit=\r\ngetUnit=\r\nWindowX=-150\r\nWindowY=0");
    // Up to seven significant digits a position is written out plainly, as 1234567 here; the next
    // row's 100000000 has nine and becomes 1e+08.
    QTest::newRow("blank and unknown unit, fraction, 7 digits")
        << c << SavedSettings{" KB", "GB", 0.5f, 1234567}
        << QByteArray("sendUnit= KB\r\ngetUnit=GB\r\nWindowX=0.5\r\nWindowY=1234567");
    QTest::newRow("past 7 digits") << c << SavedSettings{"B", "B", 1e8f, -2.5e-3f}
                                   << QByteArray("sendUnit=B\r\ngetUnit=B\r\nWindowX=1e+08\r\nWindowY=-0.0025");
    // The default locale decides the decimal sign, so 0.5 is written as 0,5, but 14310 must not
    // become 14.310.
    QTest::newRow("decimal comma, no grouping") << QLocale(QLocale::German) << SavedSettings{"B", "MB", 0.5f, 14310}
                                                << QByteArray("sendUnit=B\r\ngetUnit=MB\r\nWindowX=0,5\r\nWindowY=14310");
}

void ConfigSaveTest::writesAndReadsBack()
{
    QFETCH(QLocale, locale);
    QFETCH(SavedSettings, saved);
    QFETCH(QByteArray, file);
    // Set before both calls, because the read has to understand the decimal sign that the save
    // wrote.
    QLocale::setDefault(locale);

    FileSave(folder(), settings::kConfigFileName, saved);
    QCOMPARE(contentOf(configPath()), file);

    SettingsRecorder recorder;
    FileRead(folder(), settings::kConfigFileName, recorder);
    // The expected positions go through the recorder's own number formatting, so this compares
    // values, not the spelling in the file. The extra parentheses keep the commas of the list from
    // splitting the macro's arguments.
    QCOMPARE(recorder.calls, (QStringList{"sendUnit=" + saved.sendUnit, "getUnit=" + saved.getUnit,
                                          "WindowX=" + SettingsRecorder::number(saved.windowX),
                                          "WindowY=" + SettingsRecorder::number(saved.windowY)}));
}

void ConfigSaveTest::replacesWholeFileKeepingMode()
{
    // Group read is set so that a replacement file left with owner-only bits would be noticed.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // The old text is longer than the new one, so writing over it without cutting the rest would
    // leave a visible tail.
    QVERIFY(writeFile(configPath(), kOldContent + "\r\nsomething=longer than the new text"));
    QVERIFY(QFile::setPermissions(configPath(), mode));

    FileSave(folder(), settings::kConfigFileName, kNewSettings);
    QCOMPARE(contentOf(configPath()), QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=14310\r\nWindowY=585"));
    // Qt also reports the bits of the current user, which were not part of the mode that was set,
    // so they are masked out.
    QCOMPARE(QFile::permissions(configPath()) & ~(QFile::ReadUser | QFile::WriteUser), mode);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{settings::kConfigFileName});
}

void ConfigSaveTest::nonFinitePositionKeepsOldFile()
{
    QVERIFY(writeFile(configPath(), kOldContent));
    // Only the last value written is bad. A save that wrote line by line into the file would have
    // changed the first three lines before failing.
    SavedSettings bad = kNewSettings;
    bad.windowY = std::numeric_limits<float>::quiet_NaN();
    QVERIFY_THROWS_EXCEPTION(SettingsError, FileSave(folder(), settings::kConfigFileName, bad));
    QCOMPARE(contentOf(configPath()), kOldContent);
}

void ConfigSaveTest::unwritableKeepsOldFile_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("dirWritable");
    QTest::addColumn<bool>("secondName");  // a hard link to config.ini beside it
    QTest::addColumn<bool>("expectSaved");
    // Both writable: shows the confinement itself does not make every save fail.
    QTest::newRow("writable") << true << true << false << true;
    // The folder would allow replacing the file by name, but the file's own read-only bit must
    // still be respected.
    QTest::newRow("read-only file") << false << true << false << false;
    // No temporary can be made beside the file: it is rewritten in place.
    QTest::newRow("read-only directory") << true << false << false << true;
    QTest::newRow("read-only file in a read-only directory") << false << false << false << false;
    // In place, the other name would change too; replacing needs the folder.
    QTest::newRow("second name, read-only directory") << true << false << true << false;
    QTest::newRow("second name, writable directory") << true << true << true << true;
}

void ConfigSaveTest::unwritableKeepsOldFile()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, dirWritable);
    QFETCH(bool, secondName);
    QFETCH(bool, expectSaved);
    const QString dirPath = dir_->path();
    QVERIFY(writeFile(configPath(), kOldContent));
    const QFile::Permissions mode = QFile::ReadOwner | QFile::ReadGroup | (fileWritable ? QFile::WriteOwner : QFile::Permissions());
    QVERIFY(QFile::setPermissions(configPath(), mode));
    QStringList entries{settings::kConfigFileName};
    if (secondName) {
        QVERIFY(::link(QFile::encodeName(configPath()).constData(), QFile::encodeName(dir_->filePath("other.ini")).constData()) == 0);
        entries.append(QStringLiteral("other.ini"));
    }
    QVERIFY(QFile::setPermissions(dirPath, QFile::ReadOwner | QFile::ExeOwner | (dirWritable ? QFile::WriteOwner : QFile::Permissions())));

    const ChildReport report = settingstest::runAsUnprivilegedUser([&]() -> QString {
        if (!expectSaved)
            return checkRefusedSave(dirPath, entries);
        FileSave(settings::ConfigFolder(dirPath), settings::kConfigFileName, kNewSettings);
        return {};
    });
    if (report.status == ChildReport::Status::Unavailable)
        VELKARO_SKIP("no unprivileged user namespace here: " + report.message);
    QVERIFY2(report.message.isEmpty(), qPrintable(report.message));
    if (!expectSaved)
        return;
    QCOMPARE(contentOf(configPath()), QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=14310\r\nWindowY=585"));
    QCOMPARE(QFile::permissions(configPath()) & ~(QFile::ReadUser | QFile::WriteUser), mode);
    QCOMPARE(QDir(dirPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    if (secondName)  // replaced by name: the other name keeps the old file
        QCOMPARE(contentOf(dir_->filePath("other.ini")), kOldContent);
}

void ConfigSaveTest::fullFilesystem_data()
{
    QTest::addColumn<bool>("dirWritable");
    // A row with a read-only folder forces the rewrite in place, and this flag then decides
    // whether the new text needs more space than the old file holds.
    QTest::addColumn<bool>("longUnit");  // a text longer than the old file's one block
    QTest::addColumn<bool>("expectSaved");
    QTest::newRow("replacing") << true << false << false;
    QTest::newRow("in place, more blocks than the old file") << false << true << false;
    // The old file's block takes the new text: in place, a full disk is no obstacle.
    QTest::newRow("in place, within the old file's block") << false << false << true;
}

void ConfigSaveTest::fullFilesystem()
{
    QFETCH(bool, dirWritable);
    QFETCH(bool, longUnit);
    QFETCH(bool, expectSaved);
    SavedSettings settings = kNewSettings;
    if (longUnit)
        settings.sendUnit = QString(6000, QLatin1Char('K'));
    const QString mountPoint = dir_->filePath("tiny");
    QVERIFY(QDir().mkdir(mountPoint));
    const ChildReport report = settingstest::runOnTinyTmpfs(mountPoint, 16, [&]() -> QString {
        const QString path = QDir(mountPoint).filePath(settings::kConfigFileName);
        if (!writeFile(path, kOldContent))
            return QStringLiteral("cannot write the old file");
        // Fill every block that is left.
        QFile filler(QDir(mountPoint).filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return QStringLiteral("cannot make the filler");
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 64 && filler.write(block) > 0; ++i) {
        }
        if (filler.write("x", 1) > 0)
            return QStringLiteral("the tmpfs did not fill up");
        if (!dirWritable && !QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::ExeOwner))
            return QStringLiteral("cannot make the folder read-only");
        const QStringList entries{settings::kConfigFileName, QStringLiteral("filler")};
        if (!expectSaved) {
            try {
                FileSave(settings::ConfigFolder(mountPoint), settings::kConfigFileName, settings);
                return QStringLiteral("the save reported success");
            } catch (const SettingsError&) {
            }
        } else {
            FileSave(settings::ConfigFolder(mountPoint), settings::kConfigFileName, settings);
        }
        const QByteArray want = expectSaved ? QByteArray("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=14310\r\nWindowY=585") : kOldContent;
        if (contentOf(path) != want)
            return QStringLiteral("content: ") + QString::fromLatin1(contentOf(path).left(200).toPercentEncoding());
        const QStringList left = QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (left != entries)
            return QStringLiteral("left behind: ") + left.join(u' ');
        return {};
    });
    if (report.status == ChildReport::Status::Unavailable)
        VELKARO_SKIP("no user and mount namespace for a tmpfs here: " + report.message);
    QVERIFY2(report.message.isEmpty(), qPrintable(report.message));
}

QTEST_GUILESS_MAIN(ConfigSaveTest)
#include "tst_config_save.moc"
