#include "upload/contract/TestConnectionPage.h"

#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QFile>
#include <QTemporaryFile>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initialiseResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(UploadResources); });
}

QString TestConnectionPage::writeToTemporaryFile(const QString &type)
{
    initialiseResources();
    QFile page(QStringLiteral(":/upload/test-connection.") + type);
    QTemporaryFile copy(FileLocations::temporaryDirectory() + QStringLiteral("test-connection-XXXXXX.") + type);
    copy.setAutoRemove(false);
    if (!page.open(QIODevice::ReadOnly) || !copy.open() || copy.write(page.readAll()) < 0) {
        FW_LOG_ERROR(QStringLiteral("Unable to write the test page: %1").arg(copy.errorString()));
        copy.remove();
        return {};
    }
    // The web server must be able to read it once it is on the server.
    copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return copy.fileName();
}
