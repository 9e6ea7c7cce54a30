#include "menubar/status/EngineUploadStarter.h"

#include "platform/Log.h"
#include "upload/QVSSHUpload.h"

void EngineUploadStarter::upload(const Item &item)
{
    const std::shared_ptr<QVSSHUpload> engine = QVSSHUpload::create();
    if (item.screenshot)
        engine->setScreenshot(true);
    engine->upload(item.path, item.connectionKey, item.skipLandingPage, item.skipURLShortener);
}

// The engine's shortener is not part of this build yet, so an engine made for the link would do nothing.
void EngineUploadStarter::shorten(const QString &text, bool)
{
    FW_LOG_ERROR(QStringLiteral("Unable to shorten %1: link shortening is not available").arg(text));
}

QString EngineUploadStarter::randomName(int length)
{
    return QVSSHUpload::genRandStringLength(length);
}
