// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_schedule.h"

#include "resident_memory.h"

#include <QRegularExpression>
#include <QTest>

namespace soak {

// Applies the disturbances due at tick i, to the network directly or through the caller's actions,
// and then advances the traffic by one tick. The periods differ, so events meet in changing
// combinations. Advancing comes last so that a change takes effect in the same tick: a vanish at
// 500 silences ticks 500 and 501.
void happenBefore(int i, SoakNetwork& network, const std::string& watched, const SoakActions& actions)
{
    if (i % 1000 == 500)
        network.vanish(watched, 2);
    if (i % 5000 == 2500)
        network.nearWrap(watched);
    if (i % 97 == 0)
        actions.chooseUnits(i / 97);
    if (i % 1500 == 750)
        actions.chooseAdapter(i / 1500);
    if (i % 10000 == 9000) {  // every adapter unplugged, until the next refresh
        network.replaceAdapters(0);
        actions.refresh();
    }
    if (i % 2000 == 1999) {
        // Every second time the adapters are replaced, by 1, 2 or 3 in turn: 1 at tick 1999, 2 at
        // 5999, 3 at 9999. At 3999 there is only a refresh.
        if ((i / 2000) % 2 == 0)
            network.replaceAdapters(1 + (i / 4000) % 3);
        actions.refresh();
    }
    if (i % 331 == 0)
        actions.apply();
    if (actions.extra)
        actions.extra(i);
    network.advance();
}

QString unsoundValue(const QString& text, const meter::Bar& bar)
{
    // The display rule's shapes; a last decimal may carry into the next range's look
    // (99.96 shows 100.0, 9.996 shows 10.00).
    static const QRegularExpression displayText(
        QStringLiteral("^(999|[1-9]\\d\\d|100\\.0|[1-9]\\d\\.\\d|10\\.00|\\d\\.\\d\\d)$"));
    if (!displayText.match(text).hasMatch())
        return QStringLiteral("display text '%1'").arg(text);
    if (bar.height < 0 || bar.height > 9990 || bar.top + bar.height != 10000)
        return QStringLiteral("bar top %1 height %2").arg(bar.top).arg(bar.height);
    return {};
}

void verifyFlatMemory(long long baseline)
{
    const long long growth = residentBytes() - baseline;
    qInfo("resident set grew by %lld bytes after the warm-up", growth);
    if (!kResidentSetIsMeaningful) {
        qInfo("not checked: under AddressSanitizer the resident set holds its quarantine; "
              "LeakSanitizer checks at exit instead");
        return;
    }
    // residentBytes gives -1 when it cannot read, so such a baseline fails here.
    QVERIFY(baseline > 0);
    QVERIFY2(growth < kAllowedGrowthBytes, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
}

}  // namespace soak
