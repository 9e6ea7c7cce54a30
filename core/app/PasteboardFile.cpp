#include "core/app/PasteboardFile.h"

#include "core/app/UploadStarter.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr int randomPartLength = 10;

QString writeDirect(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return file.errorString();
    return {};
}

QString writeAtomic(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return file.errorString();
    return {};
}

}

QString PasteboardFile::write(const QByteArray &contents, const QString &extension, Write mode, UploadStarter &starter)
{
    const QString path = QStringLiteral("%1pb-%2.%3")
                             .arg(FileLocations::applicationSupportDirectory(), starter.randomName(randomPartLength), extension);
    const QString error = mode == Write::Atomic ? writeAtomic(path, contents) : writeDirect(path, contents);
    FW_LOG_INFO(QStringLiteral("Written temp file to %1, error: %2").arg(path, error.isEmpty() ? QStringLiteral("(null)") : error));
    return path;
}
