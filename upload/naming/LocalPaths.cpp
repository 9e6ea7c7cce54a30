/*
 * Resolves both paths to canonical form, where a missing file gives an empty path and so never
 * counts as inside.
 */
#include "upload/naming/LocalPaths.h"

#include <QFileInfo>

bool LocalPaths::isInside(const QString &path, const QString &folder)
{
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps "/data/up" from matching "/data/upload/x", and a folder is not inside
    // itself.
    return !canonicalPath.isEmpty() && !canonicalFolder.isEmpty()
        && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}
