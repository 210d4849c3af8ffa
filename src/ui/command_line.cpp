// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "velkaro_version.h"

#include <QByteArrayList>

#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

// The options QCoreApplication, QGuiApplication, QApplication and the xcb
// platform read from argv (Qt 6.4), with and without a value.
const QByteArrayList kQtValueOptions = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-name", "-geometry", "-title", "-icon",
    "-visual",
};
const QByteArrayList kQtFlags = {
    "-reverse", "-testability", "-widgetcount", "-sync", "-nograb", "-dograb",
};
// The options Qt also takes as "-option=value".
const QByteArrayList kQtJoinedOptions = {"-style=", "-stylesheet=", "-qmljsdebugger="};

CommandLine only(CommandLine::Action action)
{
    CommandLine line;
    line.action = action;
    return line;
}

CommandLine refused(const QString &error)
{
    CommandLine line;
    line.action = CommandLine::Action::Refused;
    line.error = error;
    return line;
}

bool joinedQtOption(const QByteArray &option)
{
    for (const QByteArray &prefix : kQtJoinedOptions)
        if (option.startsWith(prefix))
            return true;
    return false;
}

bool print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())
        && std::fflush(stream) == 0;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char *const *argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const QByteArray given(argv[i]);
        if (given == "-h" || given == "--help")
            return only(CommandLine::Action::Help);
        if (given == "--version")
            return only(CommandLine::Action::Version);
        if (!given.startsWith('-') || given == "-" || given == "--")
            return refused(QStringLiteral(u"余分な引数「%1」があります").arg(QString::fromLocal8Bit(given)));
        // Qt reads "--platform" as "-platform", and so on.
        const QByteArray option = given.startsWith("--") ? given.mid(1) : given;
        if (kQtFlags.contains(option) || joinedQtOption(option))
            continue;
        if (!kQtValueOptions.contains(option))
            return refused(QStringLiteral(u"不明なオプション「%1」です").arg(QString::fromLocal8Bit(given)));
        if (i + 1 >= argc)
            return refused(QStringLiteral(u"オプション「%1」には値が必要です").arg(QString::fromLocal8Bit(given)));
        const QByteArray value(argv[++i]);
        if (option == "-display")
            line.display = value;
        else if (option == "-platform") {
            line.platform = value;
            line.platformArgs << i - 1 << i;
        }
    }
    return line;
}

QString usageText()
{
    return QStringLiteral(
        u"使い方: velkaro [Qt のオプション...]\n"
        u"        velkaro --help | --version\n"
        u"\n"
        u"選んだネットワーク アダプタの 1 秒ごとの受信量と送信量を、ほかのウィンドウの上に\n"
        u"表示される細い帯に表示します。帯を右クリックするとメニューが開きます。\n"
        u"\n"
        u"オプション:\n"
        u"  -h, --help         この説明を表示して終了します\n"
        u"  --version          バージョンを表示して終了します\n"
        u"\n"
        u"Qt のオプションもそのまま使えます。たとえば:\n"
        u"  -display 名前      帯を表示する X ディスプレイ (DISPLAY の代わり)\n"
        u"  -platform 名前     Qt のプラットフォーム (QT_QPA_PLATFORM の代わり)\n"
        u"  -session ID        セッション マネージャーが復元のときに付けます\n"
        u"\n"
        u"ファイル:\n"
        u"  config.ini         設定 (受信と送信の単位、帯の位置)。カレント ディレクトリのものを\n"
        u"                     起動時に読み、設定画面の適用と終了のときに書きます\n"
        u"  ${XDG_CONFIG_HOME:-~/.config}/velkaro/config.ini\n"
        u"                     メニューや自動起動から velkaro-launch を通して起動したときの設定\n"
        u"  ${XDG_RUNTIME_DIR:-/run/user/UID}/velkaro.lock\n"
        u"                     1 人のユーザーが動かすメーターを 1 つにするためのロック\n"
        u"\n"
        u"詳しくは man velkaro を見てください。\n");
}

QString versionText()
{
    return QStringLiteral(u"velkaro %1\n").arg(QStringLiteral(VELKARO_VERSION));
}

std::optional<int> handleCommandLine(int &argc, char **argv)
{
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        if (print(stdout, line.action == CommandLine::Action::Help ? usageText() : versionText()))
            return 0;
        print(stderr, QStringLiteral(u"velkaro: 標準出力に書き込めません\n"));
        return 1;
    case CommandLine::Action::Refused:
        print(stderr, QStringLiteral(u"velkaro: %1\n詳しくは「velkaro --help」を見てください。\n").arg(line.error));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    if (line.display)
        ::setenv("DISPLAY", line.display->constData(), 1);
    if (line.platform) {
        ::setenv("QT_QPA_PLATFORM", line.platform->constData(), 1);
        // Qt's option would win over the variable: take it out of argv.
        int kept = 1;
        for (int i = 1; i < argc; ++i)
            if (!line.platformArgs.contains(i))
                argv[kept++] = argv[i];
        argv[kept] = nullptr;
        argc = kept;
    }
    return std::nullopt;
}

}  // namespace ui
