#include "tests/support/FakeDesktopPortal.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Before any test, as a GNOME session has it: a desktop portal without global shortcuts (so that outside X11 no
// program can take keys), and GNOME's settings in a key file of the throw-away home rather than the user's dconf.
class ShortcutsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("GSETTINGS_BACKEND", "keyfile");
        m_portal.reset(FakeDesktopPortal::startOnPrivateSessionBus(false));
    }
    void TearDown() override
    {
        m_portal.reset();
        PrivateSessionBus::stop();
    }

private:
    std::unique_ptr<FakeDesktopPortal> m_portal;
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ShortcutsEnvironment);

}
