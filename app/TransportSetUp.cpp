#include "app/TransportSetUp.h"

#include "connectors/azure/QVAzureTransport.h"
#include "connectors/b2/QVB2Transport.h"
#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "connectors/googledrive/QVGoogleDriveTransport.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "connectors/rackspace/QVRackspaceTransport.h"
#include "connectors/s3/QVS3Transport.h"
#include "connectors/ssh/QVSSHTransport.h"
#include "core/ConnectionFields.h"
#include "upload/LandingPageTemplates.h"
#include "upload/QVTransportRegistry.h"

void registerTransports()
{
    QVTransportRegistry &registry = QVTransportRegistry::shared();
    registry.add(ConnectionFields::Type::scp, std::make_shared<QVSSHTransport>());
    const auto s3 = std::make_shared<QVS3Transport>();
    registry.add(ConnectionFields::Type::s3, s3);
    registry.add(ConnectionFields::Type::customS3, s3);
    registry.add(ConnectionFields::Type::b2, std::make_shared<QVB2Transport>());
    registry.add(ConnectionFields::Type::azure, std::make_shared<QVAzureTransport>());
    registry.add(ConnectionFields::Type::fwcloud, std::make_shared<QVFWCloudTransport>());
    registry.add(ConnectionFields::Type::rackspace, std::make_shared<QVRackspaceTransport>());
    registry.add(ConnectionFields::Type::drive, std::make_shared<QVGoogleDriveTransport>());
    LandingPageTemplates::setCustomSource(&QVLandingPageService::customLandingPage);
}
