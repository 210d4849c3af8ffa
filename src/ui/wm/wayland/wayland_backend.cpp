// SPDX-License-Identifier: GPL-3.0-or-later
#include "wayland_backend.h"

#include "connection.h"
#include "layer_window.h"
#include "pointer_input.h"
#include "window_manager.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace wm::wayland {

namespace {

std::unique_ptr<Connection> &kept()
{
    static std::unique_ptr<Connection> connection;
    return connection;
}

class WaylandBackend final : public Backend {
public:
    explicit WaylandBackend(Connection &connection) : connection_(connection), pointer_(connection)
    {
        // As Qt ends the program when its X server goes: no save, exit status
        // 1, at once (XWayland goes with the compositor, and a teardown
        // would only meet Qt's broken X connection).
        QObject::connect(&connection, &Connection::lost, &connection, [] {
            std::fputs("Velkaro: Wayland のコンポジターとの接続が切れました。終了します。\n", stderr);
            std::exit(1);
        });
        QObject::connect(&connection, &Connection::outputsChanged, &connection,
                         [] { emit ScreenNotifier::instance().changed(); });
        connection.startEvents();
    }

    std::unique_ptr<NativeWindow> attach(QWidget *window) const override
    {
        return std::make_unique<LayerWindow>(connection_, window);
    }
    QPoint windowPosition(const QWidget &window) const override { return window.pos(); }
    // The outputs as the compositor has them: XWayland's screens, and so
    // Qt's, may miss a change (a mode set on a running output).
    QList<QRect> screens() const override
    {
        QList<QRect> screens;
        for (const std::unique_ptr<Output> &output : connection_.outputs())
            if (output->known)
                screens.append(output->logical);
        return screens;
    }

private:
    Connection &connection_;
    PointerInput pointer_;
};

}  // namespace

bool start(const QByteArray &waylandDisplay)
{
    kept() = Connection::open(waylandDisplay);
    return kept() != nullptr;
}

const Backend *backend()
{
    if (!kept())
        return nullptr;
    static const WaylandBackend instance(*kept());
    return &instance;
}

}  // namespace wm::wayland
