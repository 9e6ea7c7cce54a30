#include "app/WebserverSetUp.h"

#include "core/app/BuildVersion.h"
#include "core/app/QVAppDelegate.h"
#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVLocalEndpoint.h"
#include "core/SecureDefaults.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/QVTransport.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"

namespace {

// While a file arrives, its upload's connection is opened where the transport can; the user who always chooses the
// connection has not chosen yet.
void prepareConnection(const ConnectionStore &store, const QString &connectionKey)
{
    if (connectionKey.isEmpty() && SecureDefaults::shared().value(UploadSettings::alwaysAskForConnection))
        return;
    const QVariantMap connection =
        connectionKey.isEmpty() ? store.getCurrectlyActiveConnection() : store.connectionWithKey(connectionKey);
    if (connection.isEmpty())
        return;
    const ConnectorRegistry &registry = ConnectorRegistry::shared();
    if (const auto transport = registry.transportFor(ConnectorRegistry::connectionType(connection)))
        transport->prepare(connection);
}

}

std::unique_ptr<QVLocalEndpoint> setUpWebserver(QVAppDelegate &delegate)
{
    const ConnectionStore &store = delegate.connectionStore();
    auto webServer = std::make_unique<QVLocalEndpoint>(
        delegate.connectionStore(),
        [](const QString &path, const QString &connectionKey) {
            const auto engine = UploadEngine::create();
            // The engine removes the received file once the upload has ended, whichever way it ended.
            engine->setDeleteZipAfterUpload(path);
            engine->upload(path, connectionKey);
        },
        BuildVersion::shortVersion(), BuildVersion::build(), EndpointStrings::port,
        [&store](const QString &connectionKey) { prepareConnection(store, connectionKey); });
    delegate.setStep(QVAppDelegate::Step::SetUpWebserver, [endpoint = webServer.get()] { endpoint->start(); });
    return webServer;
}
