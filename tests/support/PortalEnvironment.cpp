/*
 * Keeps the suite's one fake desktop portal in a static, created by a global test environment
 * registered at static initialisation and torn down together with the private bus after all tests;
 * PortalTest resets its settings before each test.
 */
#include "tests/support/PortalEnvironment.h"

#include "tests/support/FakeDesktopPortal.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace {

FakeDesktopPortal *&portal()
{
    static FakeDesktopPortal *value = nullptr;
    return value;
}

// Before any test: the bus and the portal must be there before the program first asks for them.
class PortalEnvironment : public testing::Environment
{
public:
    void SetUp() override { portal() = FakeDesktopPortal::startOnPrivateSessionBus(true); }
    void TearDown() override
    {
        delete portal();
        portal() = nullptr;
        PrivateSessionBus::stop();
    }
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new PortalEnvironment);

}

FakeDesktopPortal *desktopPortal()
{
    return portal();
}

void PortalTest::SetUp()
{
    m_portal = desktopPortal();
    if (!m_portal)
        GTEST_SKIP() << "dbus-daemon is not installed";
    m_portal->bindResponse = 0;
    m_portal->screenCast = true;
    m_portal->startResponse = 0;
    m_portal->sharedMonitors.clear();
    // Refusals that earlier tests caused stay in the portal's list; remembering their count lets
    // refusedSinceSetUp return only this test's refusals.
    m_refusals = m_portal->refusals().size();
}

QStringList PortalTest::refusedSinceSetUp() const
{
    return m_portal->refusals().mid(m_refusals);
}
