// SPDX-License-Identifier: GPL-3.0-or-later
// config.ini and the records' texts in the system's code page, each case in a
// child process whose locale is that case's: a Shift-JIS locale made with
// localedef, the plain C locale, and a locale the system does not have.
#include "netstat/byte_to_str.h"
#include "netstat/code_page.h"
#include "settings/config_text.h"
#include "settings_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const kChildVar = "VELKARO_CODE_PAGE_CHILD";
const QString kUnit = QString::fromUtf8("キロ");

}  // namespace

// Runs inside the child: the locale is already the case's.
class InLocaleChecks : public QObject {
    Q_OBJECT

private slots:
    void unitsAndRecordsShareTheCodePage()
    {
        const QString codePage = qEnvironmentVariable("EXPECT_CODE_PAGE");
        const QByteArray unitBytes = QByteArray::fromHex(qgetenv("EXPECT_UNIT_HEX"));
        QCOMPARE(QString::fromStdString(netstat::systemCodePage()), codePage);

        const QByteArray text = settings::configText({kUnit, "KB", 15, 30});
        QVERIFY(text.startsWith("sendUnit=" + unitBytes + "\r\n"));
        SettingsRecorder recorder;
        settings::applyConfigText(text, recorder);
        QCOMPARE(recorder.calls.value(0), "sendUnit=" + kUnit);

        QByteArray field = unitBytes;
        field.resize(16, '\0');
        QCOMPARE(netstat::ByteToStr(field.constData(), std::size_t(field.size())), kUnit);
    }

    // A unit with no form in the code page could not be read back: no text.
    void unitWithoutFormIsRefused()
    {
        const bool shiftJis = qEnvironmentVariable("EXPECT_CODE_PAGE") == "SHIFT_JIS";
        const QString noForm = shiftJis ? QString::fromUtf8("한") : QString(QChar(0xd800));
        QVERIFY_THROWS_EXCEPTION(settings::SettingsError, settings::configText({noForm, "KB", 15, 30}));
    }
};

class ConfigCodePageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inLocale_data();
    void inLocale();

private:
    QTemporaryDir locales_;
};

void ConfigCodePageTest::initTestCase()
{
    QVERIFY(locales_.isValid());
    // The locale sources come with Debian's locales package (scripts/packages).
    QProcess localedef;
    localedef.start("localedef", {"-i", "ja_JP", "-f", "SHIFT_JIS", "--no-warnings=ascii",
                                  locales_.filePath("ja_JP.SJIS")});
    QVERIFY2(localedef.waitForFinished(60000), "localedef did not finish");
    QVERIFY2(QDir(locales_.filePath("ja_JP.SJIS")).exists(),
             qPrintable("localedef made no Shift-JIS locale: " + localedef.readAllStandardError()));
}

void ConfigCodePageTest::inLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("unitBytes");
    // キロ is 83 4C 83 8D in Shift-JIS.
    QTest::newRow("Shift-JIS locale") << "ja_JP.SJIS" << "SHIFT_JIS" << QByteArray("\x83\x4c\x83\x8d");
    QTest::newRow("C locale: UTF-8") << "C" << "UTF-8" << kUnit.toUtf8();
    QTest::newRow("no such locale: UTF-8") << "xx_XX.NOSUCHSET" << "UTF-8" << kUnit.toUtf8();
}

void ConfigCodePageTest::inLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, codePage);
    QFETCH(QByteArray, unitBytes);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVar, "1");
    env.insert("LOCPATH", locales_.path());
    env.insert("LC_ALL", locale);
    env.insert("EXPECT_CODE_PAGE", codePage);
    env.insert("EXPECT_UNIT_HEX", unitBytes.toHex());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVar)) {
        InLocaleChecks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    ConfigCodePageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_config_code_page.moc"
