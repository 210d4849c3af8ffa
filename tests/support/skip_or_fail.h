// SPDX-License-Identifier: GPL-3.0-or-later
// VELKARO_SKIP(reason): a QtTest skip on a machine that lacks what the test
// needs (Xvfb, tun, namespaces, root, ...), but a failure under CI=true: CI
// allows no skip, so there the test fails and names what was missing.
// reason is anything a QString is made from. Like QSKIP, it returns from the
// test function.
#pragma once

#include <QString>
#include <QTest>

namespace velkaro_test {

inline bool skipsFail()
{
    return qgetenv("CI") == "true";
}

}  // namespace velkaro_test

#define VELKARO_SKIP(reason)                                                                                \
    do {                                                                                                    \
        const QString velkaroSkipReason_ = (reason);                                                        \
        if (velkaro_test::skipsFail())                                                                      \
            QFAIL(qPrintable(QStringLiteral("cannot run, and CI=true allows no skip: ") + velkaroSkipReason_)); \
        QSKIP(qPrintable(velkaroSkipReason_));                                                              \
    } while (false)
