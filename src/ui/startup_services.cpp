#include "startup_services.h"

#include "twips.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace ui {

bool configFileExists(const QString& directory)
{
    const QString path = QDir(directory).filePath(QStringLiteral("config.ini"));
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QPointF defaultMeterPosition(const QRect& screenPixels)
{
    const float right = pixelsToTwips(screenPixels.x() + screenPixels.width());
    const float bottom = pixelsToTwips(screenPixels.y() + screenPixels.height());
    return QPointF(right - 1050, bottom - kMeterHeightTwips - 375);
}

}  // namespace ui
