// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read before anything else starts: --help and
// --version print and end, an unknown option ends with status 2, and the
// options Qt takes itself (-platform, -display, -session, -style, ...) are
// left in argv for the QApplication.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace ui {

struct CommandLine {
    enum class Action {
        Run,      // start the meter; argv holds nothing but Qt's options
        Help,     // print usageText() and end with 0
        Version,  // print versionText() and end with 0
        Refused,  // print error on standard error and end with 2
    };
    Action action = Action::Run;
    QString error;  // with Refused: what was wrong, one Japanese line
    // Qt's own -display and -platform, when given (the last of each): the
    // checks before the QApplication must look at the display Qt will use.
    std::optional<QByteArray> display;
    std::optional<QByteArray> platform;
    QList<int> platformArgs;  // where in argv each -platform and its value stand
};

// Reads argv[1..argc-1]; never fails. "--name" is the same as "-name" for
// Qt's options, as Qt itself reads them; an option of Qt's that takes a value
// needs one (-style=NAME and -stylesheet=FILE also take it after "=").
CommandLine parseCommandLine(int argc, const char *const *argv);

// The texts the options print, each ending in a newline.
QString usageText();
QString versionText();

// Acts on the command line: prints the help, the version or the refusal and
// returns the exit status (0, or 2 for a refusal; 1 when standard output
// cannot be written), or nullopt when the meter is to start. Qt's -display is
// also put into DISPLAY, so that the display checks before the QApplication
// look at the server Qt will open; -platform is moved into QT_QPA_PLATFORM
// (and out of argv), so that it meets the same platform rule as the variable
// does (platform_setup.h), which Qt's own option would override.
std::optional<int> handleCommandLine(int &argc, char **argv);

}  // namespace ui
