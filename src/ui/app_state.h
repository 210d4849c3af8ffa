// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide variables, alive for the whole process.
#pragma once

#include <QString>

struct AppState {
    QString getUnit;   // applied receive unit ("B", "KB", "MB"; as read from config.ini)
    QString sendUnit;  // applied send unit
    QString ifName;    // applied adapter description; never written to config.ini
    double prevGetBytes = 0;   // receive count at the previous tick; written only by the tick
    double prevSendBytes = 0;  // send count at the previous tick
};
