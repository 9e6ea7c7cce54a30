#include "app/TransportSetUp.h"

#include "upload/QVTransportRegistry.h"
#include "upload/UploadStrings.h"
#include "upload/s3/QVS3Transport.h"
#include "upload/ssh/QVSSHTransport.h"

void registerTransports()
{
    QVTransportRegistry &registry = QVTransportRegistry::shared();
    registry.add(UploadStrings::typeScp, std::make_shared<QVSSHTransport>());
    const auto s3 = std::make_shared<QVS3Transport>();
    registry.add(UploadStrings::typeS3, s3);
    registry.add(UploadStrings::typeCustomS3, s3);
}
