// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog with its meter strip on scripted queries, in a folder of its own:
// what the window tests start from.
#pragma once

#include "app_state.h"
#include "fiftable.h"
#include "form1.h"
#include "scripted_ip_helper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

// A close request as the window manager delivers one (close box, Alt+F4):
// a spontaneous event, unlike QWidget::close or QWindow::close from the program.
inline bool closeFromWindowManager(QWidget& window)
{
    return window.windowHandle() &&
           QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
               window.windowHandle());
}

struct UiRig {
    QTemporaryDir dir;
    testsupport::ScriptedIpHelper ip;
    AppState state;
    int endedWith = -1;  // the exit code the exit command asked for
    std::unique_ptr<fIfTable> dialog;

    QString folder;      // where config.ini and the lock are
    // Two adapters, veth0 (index 2) and veth1 (index 3), with their table rows.
    // With realExit the exit command ends the process's event loop for real.
    explicit UiRig(const QString& directory = {}, bool realExit = false)
        : folder(directory.isEmpty() ? dir.path() : directory)
    {
        auto first = testsupport::makeAdapter("veth0", "192.0.2.10", "255.255.255.0");
        first.AddressLength = 6;
        first.Address[5] = 0x0A;
        scriptLoad({first, testsupport::makeAdapter("veth1", "198.51.100.7", "255.255.255.0")});
        dialog = std::make_unique<fIfTable>(ip, state,
                                            fIfTable::Places{folder, folder + QStringLiteral("/lock")},
                                            realExit ? std::function<void(int)>()
                                                     : [this](int code) { endedWith = code; });
    }

    // Scripts one adapter-list load and one table load with rows for the adapters.
    void scriptLoad(const std::vector<netstat::IP_ADAPTER_INFO>& adapters)
    {
        ip.scriptAdapters(adapters);
        std::vector<netstat::MIB_IFROW> rows;
        for (std::size_t i = 0; i < adapters.size(); ++i)
            rows.push_back(testsupport::makeRow(std::uint32_t(i + 2), adapters[i].Description));
        ip.scriptIfTable(rows);
    }

    QString configPath() const { return folder + QStringLiteral("/config.ini"); }

    void writeConfig(const QByteArray& bytes) const
    {
        QFile file(configPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QByteArray readConfig() const
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Form1& meter() { return dialog->meter(); }
};
