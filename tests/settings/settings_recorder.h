// SPDX-License-Identifier: GPL-3.0-or-later
// A settings target that records every call as "key=value", in order, so a test
// sees which lines took effect and which were never applied.
#pragma once

#include "settings/config_file.h"

#include <QStringList>

class SettingsRecorder : public settings::SettingsTarget {
public:
    QStringList calls;

    void setSendUnit(const QString& unit) override { calls << QStringLiteral("sendUnit=") + unit; }
    void setGetUnit(const QString& unit) override { calls << QStringLiteral("getUnit=") + unit; }
    void setWindowX(float twips) override { calls << QStringLiteral("WindowX=") + number(twips); }
    void setWindowY(float twips) override { calls << QStringLiteral("WindowY=") + number(twips); }

    // Enough digits to tell any two floats apart.
    static QString number(float twips) { return QString::number(double(twips), 'g', 9); }
};
