/*
 * Adds each descriptor to the shared registry and maps its type to its transport, then points
 * landing-page templates at the user's custom page.
 */
#include "app/TransportSetUp.h"

#include "app/Connectors.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/landing/LandingPageTemplates.h"

void registerConnectors()
{
    for (const ConnectorDescriptor &descriptor : connectorDescriptors()) {
        ConnectorRegistry::shared().add(descriptor);
        ConnectorRegistry::shared().setTransport(descriptor.type, descriptor.transport());
    }
    LandingPageTemplates::setCustomSource(&QVLandingPageService::customLandingPage);
}
