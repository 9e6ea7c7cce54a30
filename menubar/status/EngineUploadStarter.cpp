/*
 * Implements UploadStarter on the upload engine: each upload or shortening creates its own engine
 * through UploadEngine::create, sets its flags and starts it. Random names go to RemoteNaming and
 * stopping goes to RunningUploads.
 */
#include "menubar/status/EngineUploadStarter.h"

#include "upload/naming/RemoteNaming.h"
#include "upload/engine/RunningUploads.h"
#include "upload/engine/UploadEngine.h"

void EngineUploadStarter::upload(const Item &item)
{
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    if (item.screenshot)
        engine->setScreenshot(true);
    engine->upload(item.path, item.connectionKey, item.skipLandingPage, item.skipURLShortener);
}

void EngineUploadStarter::shorten(const QString &text, bool base64)
{
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    // Shortening is forced here; base64 tells the engine the text arrives encoded.
    engine->setForceShorten(true);
    engine->setBase64Shorten(base64);
    engine->shorten(text);
}

QString EngineUploadStarter::randomName(int length)
{
    return RemoteNaming::genRandStringLength(length);
}

void EngineUploadStarter::stopAll(int milliseconds, std::function<void(bool allEnded)> ended)
{
    RunningUploads::stopAll(milliseconds, std::move(ended));
}
