// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what ends at once, what is refused, and Qt's own options
// left for the QApplication.
#include "command_line.h"

#include "velkaro_version.h"

#include <QTest>

#include <vector>

using Action = ui::CommandLine::Action;
Q_DECLARE_METATYPE(Action)

namespace {

std::vector<QByteArray> withProgram(const QByteArrayList &args)
{
    std::vector<QByteArray> all{"velkaro"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

std::vector<char *> pointers(std::vector<QByteArray> &args)
{
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsEachForm_data();
    void readsEachForm();
    void platformMovesToTheEnvironment();
    void textsSayWhatTheProgramIs();
};

void CommandLineTest::readsEachForm_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("error");  // a part of the message, for a refusal

    QTest::newRow("nothing") << QByteArrayList{} << Action::Run << QString();
    QTest::newRow("--help") << QByteArrayList{"--help"} << Action::Help << QString();
    QTest::newRow("-h") << QByteArrayList{"-h"} << Action::Help << QString();
    QTest::newRow("--version") << QByteArrayList{"--version"} << Action::Version << QString();
    QTest::newRow("help after a Qt option") << QByteArrayList{"-display", ":3", "--help"} << Action::Help << QString();
    QTest::newRow("--bogus") << QByteArrayList{"--bogus"} << Action::Refused << QStringLiteral(u"「--bogus」");
    QTest::newRow("-x") << QByteArrayList{"-x"} << Action::Refused << QStringLiteral(u"不明なオプション「-x」");
    QTest::newRow("-version is no Qt option") << QByteArrayList{"-version"} << Action::Refused
                                              << QStringLiteral(u"「-version」");
    QTest::newRow("an argument") << QByteArrayList{"file"} << Action::Refused << QStringLiteral(u"余分な引数「file」");
    QTest::newRow("--") << QByteArrayList{"--"} << Action::Refused << QStringLiteral(u"「--」");
    QTest::newRow("a value missing") << QByteArrayList{"-display"} << Action::Refused
                                     << QStringLiteral(u"「-display」には値が必要です");
    // A value is taken as it is, even when it looks like an option.
    QTest::newRow("a value like an option") << QByteArrayList{"-qwindowtitle", "--help"} << Action::Run << QString();
    QTest::newRow("a restored session") << QByteArrayList{"-session", "10abc_1"} << Action::Run << QString();
    QTest::newRow("Qt's options, both forms")
        << QByteArrayList{"-platform", "xcb", "--display", ":1", "-name", "v", "-style", "Fusion", "--style=Fusion",
                          "-stylesheet=a.qss", "-reverse", "--sync", "-qwindowgeometry", "68x704+0+0",
                          "-geometry", "+1+1", "-title", "t", "-plugin", "p", "-platformtheme", "gtk3",
                          "-platformpluginpath", "/p", "-qwindowicon", "i", "-qwindowtitle", "t", "-icon", "i",
                          "-visual", "0x21", "-widgetcount", "-testability", "-nograb", "-dograb",
                          "-qmljsdebugger=port:1"}
        << Action::Run << QString();
}

void CommandLineTest::readsEachForm()
{
    QFETCH(QByteArrayList, args);
    QFETCH(Action, action);
    QFETCH(QString, error);
    std::vector<QByteArray> all = withProgram(args);
    const std::vector<char *> argv = pointers(all);
    const ui::CommandLine line = ui::parseCommandLine(int(all.size()), argv.data());
    QCOMPARE(line.action, action);
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.error.isEmpty(), action != Action::Refused);
}

void CommandLineTest::platformMovesToTheEnvironment()
{
    const QByteArray oldPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    std::vector<QByteArray> all =
        withProgram({"-display", ":42", "-platform", "offscreen", "-session", "s", "--platform", "minimal"});
    std::vector<char *> argv = pointers(all);
    int argc = int(all.size());
    QCOMPARE(ui::handleCommandLine(argc, argv.data()), std::nullopt);
    QCOMPARE(qgetenv("DISPLAY"), QByteArray(":42"));
    // The last one counts, as with Qt.
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("minimal"));
    QByteArrayList left;
    for (int i = 0; i < argc; ++i)
        left << argv[size_t(i)];
    QCOMPARE(left, (QByteArrayList{"velkaro", "-display", ":42", "-session", "s"}));
    QCOMPARE(argv[size_t(argc)], nullptr);
    qputenv("QT_QPA_PLATFORM", oldPlatform);
    qputenv("DISPLAY", oldDisplay);
}

void CommandLineTest::textsSayWhatTheProgramIs()
{
    QCOMPARE(ui::versionText(), QStringLiteral("velkaro " VELKARO_VERSION "\n"));
    const QString usage = ui::usageText();
    for (const QString &part : {QStringLiteral(u"使い方: velkaro"), QStringLiteral("--help"),
                                QStringLiteral("--version"), QStringLiteral("config.ini"),
                                QStringLiteral("velkaro-launch"), QStringLiteral("-display")})
        QVERIFY2(usage.contains(part), qPrintable(part));
    QVERIFY(usage.endsWith('\n'));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
