#pragma once

#include <QStringList>

#include <gtest/gtest.h>

class FakeGlobalShortcutsPortal;

// The desktop's portal of this suite, with global shortcuts; null when no bus could be started.
FakeGlobalShortcutsPortal *desktopPortal();

// A test against the suite's portal, which answers binds; skipped without a bus. Its calls the portal refused are
// those after SetUp.
class PortalTest : public testing::Test
{
protected:
    void SetUp() override;
    QStringList refusedSinceSetUp() const;

    FakeGlobalShortcutsPortal *m_portal = nullptr;

private:
    qsizetype m_refusals = 0;
};
