// SPDX-License-Identifier: GPL-3.0-or-later
// A QtTest whose one test cannot run: ci_skips_fail.sh runs it with and
// without CI=true to see VELKARO_SKIP skip or fail.
#include "skip_or_fail.h"

#include <QObject>
#include <QTest>

class SkipProbe : public QObject {
    Q_OBJECT
private slots:
    void needsWhatIsMissing() { VELKARO_SKIP(QStringLiteral("the probe's missing part")); }
};

QTEST_GUILESS_MAIN(SkipProbe)
#include "skip_probe.moc"
