#include "settings/Credits.h"

#include "platform/files/FileLocations.h"

#include <QFile>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initCreditsResources()
{
    // The library is static: without this call the linker may leave the resources out.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(CreditsResources); });
}

namespace {

const QString resource = QStringLiteral(":/about/credits.html");

}

QString Credits::html()
{
    initCreditsResources();
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString Credits::writeToTemporaryFile()
{
    initCreditsResources();
    const QString path = FileLocations::temporaryDirectory() + QStringLiteral("credits.html");
    QFile::remove(path);
    return QFile::copy(resource, path) ? path : QString();
}
