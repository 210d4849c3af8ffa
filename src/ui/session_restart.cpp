// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>

namespace ui {

namespace {

// The folder and the program are the shell's arguments, never parsed as
// shell text, whatever characters their names hold.
const QString kEnterFolderAndRun = QStringLiteral(R"(cd -- "$1" || exit 1; shift; exec "$0" "$@")");

void carryFolder(QSessionManager &manager)
{
    // Where the folder held since start-up is now, also after a rename.
    const QString folder = QDir::currentPath();
    if (!folder.isEmpty())
        manager.setManagerProperty(QStringLiteral("CurrentDirectory"), folder);
    // Qt's command starts with argv[0], which may be relative to the folder.
    const QStringList qtCommand = manager.restartCommand();
    const QStringList command = restartCommandIn(folder, QCoreApplication::applicationFilePath(), qtCommand.mid(1));
    manager.setRestartCommand(command);
    // The program the restart executes, as the protocol has it (xsm runs
    // this file with the restart command as its arguments).
    manager.setManagerProperty(QStringLiteral("Program"), command.first());
}

void connectToSessionSaves()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::saveStateRequest, app, &carryFolder, Qt::DirectConnection);
}

}  // namespace

QStringList restartCommandIn(const QString &folder, const QString &program, const QStringList &restartArguments)
{
    if (folder.isEmpty())
        return QStringList{program} + restartArguments;
    return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), kEnterFolderAndRun, program, folder}
        + restartArguments;
}

void restartInCurrentFolder()
{
    qAddPreRoutine(&connectToSessionSaves);
}

}  // namespace ui
