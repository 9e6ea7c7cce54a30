/*
 * Keeps the custom template source and the default template path in one shared struct guarded by a
 * mutex. load picks between them by a setting and falls back to the default file when no custom
 * source was set.
 */
#include "upload/landing/LandingPageTemplates.h"

#include "core/SecureDefaults.h"
#include "platform/base/Log.h"
#include "upload/UploadSettings.h"

#include <QFile>
#include <QMutex>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initialiseResources()
{
    static std::once_flag once;
    // call_once registers the compiled-in resources a single time, even when several threads ask
    // for the default path at once.
    std::call_once(once, [] { Q_INIT_RESOURCE(UploadResources); });
}

namespace {

struct Sources
{
    QMutex mutex;
    LandingPageTemplates::Source custom;
    QString defaultPath = QStringLiteral(":/upload/template.html");
};

Sources &sources()
{
    static Sources shared;
    return shared;
}

}

void LandingPageTemplates::setCustomSource(Source source)
{
    QMutexLocker lock(&sources().mutex);
    sources().custom = std::move(source);
}

void LandingPageTemplates::setDefaultPath(const QString &path)
{
    QMutexLocker lock(&sources().mutex);
    sources().defaultPath = path;
}

QString LandingPageTemplates::defaultPath()
{
    initialiseResources();
    QMutexLocker lock(&sources().mutex);
    return sources().defaultPath;
}

std::optional<QString> LandingPageTemplates::load()
{
    if (SecureDefaults::shared().value(UploadSettings::landingPageDefaultDesign)) {
        // The source is copied under the lock and called after the lock is released, so a slow
        // source does not hold the mutex and setCustomSource can run meanwhile.
        Source custom;
        {
            QMutexLocker lock(&sources().mutex);
            custom = sources().custom;
        }
        if (custom)
            return custom();
        FW_LOG_ERROR(QStringLiteral("No custom landing page available, using the default design"));
    }
    QFile file(defaultPath());
    if (!file.open(QIODevice::ReadOnly)) {
        FW_LOG_ERROR(QStringLiteral("Unable to read template file: %1").arg(file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}
