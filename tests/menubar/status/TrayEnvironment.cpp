#include "tests/menubar/status/FakeAppearancePortal.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace {

// Before any test: the private bus must be there before the first use of the session bus, and the portal before
// anyone watches its signals, as on a desktop.
class TrayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (PrivateSessionBus::start())
            FakeAppearancePortal::shared();
    }
    void TearDown() override { PrivateSessionBus::stop(); }
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new TrayEnvironment);

}
