#pragma once

#include <QStringList>

#include <gtest/gtest.h>

class FakeDesktopPortal;

// The desktop's portal of this suite, with global shortcuts and screen casts; null when no bus could be started.
FakeDesktopPortal *desktopPortal();

// A test against the suite's portal, which binds shortcuts and shares the screen when asked; skipped without a bus.
// Its calls the portal refused are those after SetUp.
class PortalTest : public testing::Test
{
protected:
    void SetUp() override;
    QStringList refusedSinceSetUp() const;

    FakeDesktopPortal *m_portal = nullptr;

private:
    qsizetype m_refusals = 0;
};
