// SPDX-License-Identifier: GPL-3.0-or-later
// The strip as the display tests show it: rows of values, put on a strip as
// ticks would, what Qt renders of it (the picture every display must show)
// and regions told in a line.
#pragma once

#include "form1.h"
#include "window_rig.h"

#include <QImage>
#include <QRegion>
#include <QTest>

namespace strip_fixture {

// The columns and rows of a test's _data function.
inline void addRows()
{
    QTest::addColumn<QString>("send");
    QTest::addColumn<QString>("receive");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("sendBar");
    QTest::newRow("small values") << "0.00" << "1.23" << "KB" << 0;
    QTest::newRow("tens and hundreds") << "47.0" << "123" << "MB" << 470;
    QTest::newRow("full") << "999" << "8.88" << "B" << 9990;
    QTest::newRow("falling counter") << "-4.56" << "12.3" << "KB" << 0;
}

// Loads rig's strip at 100, 10 and stops its timer (the test writes the values).
inline Form1& load(UiRig& rig)
{
    rig.writeConfig("sendUnit=KB\r\ngetUnit=KB\r\nWindowX=1500\r\nWindowY=150\r\n");
    rig.dialog->Load();
    rig.dialog->Timer1.stop();
    return rig.meter();
}

// A first tick at design places, then the current row's values.
inline void showRow(Form1& meter)
{
    QFETCH(QString, send);
    QFETCH(QString, receive);
    QFETCH(QString, unit);
    QFETCH(int, sendBar);
    meter.setValue(meter::Way::Send, QStringLiteral("8.88"));
    meter.contentChanged();
    meter.setValue(meter::Way::Send, send);
    meter.setValue(meter::Way::Receive, receive);
    meter.setSendUnitLabel(unit);
    meter.setBar(meter::Way::Send, {10000 - sendBar, sendBar});
    meter.setBar(meter::Way::Receive, {10000 - 1230, 1230});
    meter.contentChanged();
}

// What Qt renders of the window at device pixels: the fallback's picture.
inline QImage rendered(QWidget& window, qreal scale)
{
    QImage image(window.size() * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDevicePixelRatio(scale);
    window.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    image.setDevicePixelRatio(1);
    return image;
}

inline QString describeRegion(const QRegion& region)
{
    const QRect b = region.boundingRect();
    return QStringLiteral("%1 rectangles within %2,%3 %4x%5").arg(region.rectCount()).arg(b.x()).arg(b.y())
        .arg(b.width()).arg(b.height());
}

}  // namespace strip_fixture
