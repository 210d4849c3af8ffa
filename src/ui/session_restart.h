// SPDX-License-Identifier: GPL-3.0-or-later
// A session manager that saves the session and restores it later starts the
// meter from its own folder, which holds no config.ini of the user's (the
// meter would show the defaults there, and its exit would leave a file
// behind). The restart command the meter gives it therefore starts the
// meter in the folder it runs in: XSMP's CurrentDirectory property says so
// to managers that honour it (xsm does), and the command enters the folder
// itself for those that do not (XSMP's Program property names the shell then,
// the file the restart runs).
#pragma once

#include <QStringList>

namespace ui {

// The restart command for the program at program, to run in folder with
// the arguments restartArguments (Qt's "-session ID"): a shell that enters
// the folder and runs the program there, or ends with 1 when the folder is
// gone. With an empty folder (the current one is deleted) the program alone.
QStringList restartCommandIn(const QString &folder, const QString &program, const QStringList &restartArguments);

// Has the restart command of every session save carry the current folder.
// Call before the QApplication is made: it connects to the application's
// saveStateRequest as the application starts. Nothing is saved at a session
// save (only the apply button and the exit command save).
void restartInCurrentFolder();

}  // namespace ui
