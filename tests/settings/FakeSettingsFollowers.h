#pragma once

#include "core/app/SettingsFollowers.h"

// The program's followers of the settings in the pane suites: counts the reloads of the screenshot watch; the panes
// made with it have no connections whose shortcuts could change.
class FakeSettingsFollowers : public SettingsFollowers
{
public:
    void reloadObserverStatus() override { ++observerReloads; }
    void registerConnectionShortcuts() override {}
    void unregisterShortcutForConnection(const QString &) override {}

    int observerReloads = 0;
};
