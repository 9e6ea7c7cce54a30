/*
 * Saves the user's landing-page HTML to one file in the application-support folder and reads it
 * back. A missing or unreadable file falls back to the blank template in a Qt resource, which is
 * registered on first use.
 */
#include "connectors/landingpage/QVLandingPageService.h"

#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/base/Log.h"

#include <QFile>

#include <mutex>
#include <optional>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initialiseResources()
{
    // call_once registers the resource a single time, even when several threads ask for it at
    // once.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(LandingPageResources); });
}

namespace {

// Returns nullopt when the file cannot be opened or read. An empty file gives an empty string,
// which customLandingPage returns as it is rather than the template.
std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(content);
}

}

QString QVLandingPageService::path()
{
    return FileLocations::applicationSupportDirectory() + QStringLiteral("CustomLandingPage.html");
}

void QVLandingPageService::saveCustomLandingPage(const QString &html)
{
    QString error;
    // On failure, write fills error with the text that is logged and then shown in the alert.
    if (PrivateFiles::write(path(), html.toUtf8(), &error))
        return;
    FW_LOG_ERROR(QStringLiteral("Unable to save the custom landing page %1: %2").arg(path(), error));
    Alert::show({.message = QStringLiteral("The landing page could not be saved."), .informativeText = error});
}

QString QVLandingPageService::customLandingPage()
{
    if (const std::optional<QString> custom = readUtf8(path()))
        return *custom;
    // If the blank template cannot be read either, the result is an empty string.
    return readUtf8(blankTemplatePath()).value_or(QString());
}

QString QVLandingPageService::blankTemplatePath()
{
    initialiseResources();
    return QStringLiteral(":/landingpage/blank_template.html");
}
