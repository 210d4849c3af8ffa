// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup_services.h"

#include "strip_placement.h"
#include "twips.h"
#include "window_manager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

namespace ui {

bool configFileExists(const QString& directory)
{
    const QString path = QDir(directory).filePath(QStringLiteral("config.ini"));
    struct stat st {};
    // stat follows symbolic links, so the type tested is the target's. A failure of any kind, a
    // directory that may not be searched included, counts as no file, and start-up then uses its
    // default units.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QPointF defaultMeterPosition(const QRect& screenPixels)
{
    const float right = pixelsToTwips(screenPixels.x() + screenPixels.width());
    const float bottom = pixelsToTwips(screenPixels.y() + screenPixels.height());
    return QPointF(right - 1050, bottom - kStripTwips.height() - 375);
}

QRect primaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> screenWorkAreasTwips()
{
    const auto toTwips = [](const QRect& pixels) {
        return QRect(pixels.x() * kTwipsPerPixel, pixels.y() * kTwipsPerPixel, pixels.width() * kTwipsPerPixel,
                     pixels.height() * kTwipsPerPixel);
    };
    QList<QRect> areas;
    // A display that knows its screens better than Qt does has no work areas
    // to offer: its screens are taken whole.
    for (const QRect& screen : wm::displayScreens())
        areas.append(toTwips(screen));
    if (!areas.isEmpty())
        return areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            areas.prepend(toTwips(screen->availableGeometry()));
        else
            areas.append(toTwips(screen->availableGeometry()));
    }
    return areas;
}

}  // namespace ui
