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

QPointF defaultMeterPosition(const QSize& screenPixels)
{
    const float width = pixelsToTwips(screenPixels.width());
    const float height = pixelsToTwips(screenPixels.height());
    return QPointF(width - 1050, height - kMeterHeightTwips - 375);
}

}  // namespace ui
