#include "app/TransportSetUp.h"

#include "app/Connectors.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "upload/ConnectorRegistry.h"
#include "upload/LandingPageTemplates.h"
#include "upload/QVTransportRegistry.h"

void registerConnectors()
{
    for (const ConnectorDescriptor &descriptor : connectorDescriptors()) {
        ConnectorRegistry::shared().add(descriptor);
        QVTransportRegistry::shared().add(descriptor.type, descriptor.transport());
    }
    LandingPageTemplates::setCustomSource(&QVLandingPageService::customLandingPage);
}
