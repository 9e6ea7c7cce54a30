#include "app/Connectors.h"
#include "upload/contract/ConnectorRegistry.h"

#include <gtest/gtest.h>

namespace {

// The suite knows the connection types as the program does; the transports it drives it registers itself.
class KnownConnectors : public testing::Environment
{
public:
    void SetUp() override
    {
        for (const ConnectorDescriptor &descriptor : connectorDescriptors())
            ConnectorRegistry::shared().add(descriptor);
    }
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new KnownConnectors);

}
