#include "app/WebserverSetUp.h"

#include "core/app/BuildVersion.h"
#include "core/app/QVAppDelegate.h"
#include "core/endpoint/QVLocalEndpoint.h"
#include "core/endpoint/QVSignature.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadEngine.h"

std::unique_ptr<QVLocalEndpoint> setUpWebserver(QVAppDelegate &delegate)
{
    QVSignature::createSharedKey(UserDefaults::standard());
    auto webServer = std::make_unique<QVLocalEndpoint>(
        delegate.connectionStore(),
        [](const QString &path, const QString &connectionKey) {
            const auto engine = UploadEngine::create();
            // The engine removes the received file once the upload has ended, whichever way it ended.
            engine->setDeleteZipAfterUpload(path);
            engine->upload(path, connectionKey);
        },
        BuildVersion::shortVersion(), BuildVersion::build());
    delegate.setStep(QVAppDelegate::Step::SetUpWebserver, [endpoint = webServer.get()] { endpoint->start(); });
    return webServer;
}
