// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing a found lease with what a test expects, field by field.
#pragma once

#include "netstat/linux/dhcp/dhcp_lease.h"

#include <QTest>

#include <optional>

// Holds the lease a test expects and compares it with the one found. An unknown lease carries only
// defaults, and its other fields are not compared.
struct ExpectedLease {
    bool known = false;
    QString server, primaryWins, secondaryWins;
    qint64 obtained = 0, expires = 0;
};
Q_DECLARE_METATYPE(ExpectedLease)

inline ExpectedLease unknownLease() { return {}; }
inline ExpectedLease knownLease(const QString& server, const QString& wins1, const QString& wins2, qint64 obtained,
                                qint64 expires)
{
    return {true, server, wins1, wins2, obtained, expires};
}

// A failed comparison returns from this helper only, so the calling test goes on after it.
inline void compareLease(const std::optional<netstat::linux_impl::DhcpLease>& found, const ExpectedLease& expected)
{
    QCOMPARE(found.has_value(), expected.known);
    // Past the check above, nothing found means that nothing was expected.
    if (!found)
        return;
    QCOMPARE(found->server, expected.server);
    QCOMPARE(found->primaryWins, expected.primaryWins);
    QCOMPARE(found->secondaryWins, expected.secondaryWins);
    QCOMPARE(found->obtained, expected.obtained);
    QCOMPARE(found->expires, expected.expires);
}
