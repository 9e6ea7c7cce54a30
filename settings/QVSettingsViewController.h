#pragma once

#include "core/app/QVWindowController.h"
#include "settings/panes/QVSettings_ServerViewController.h"

#include <QMainWindow>

#include <array>

class QAction;
class QToolBar;
class ConnectionStore;
class QVSettings_SettingsViewController;
class QVSyncDriver;
class SettingsFollowers;

// The preferences window: a toolbar of eight panes, one shown at a time. It is made once, on the first opening,
// and only hidden when closed, so every pane keeps its state.
class QVSettingsViewController : public QMainWindow, public QVWindowController
{
    Q_OBJECT
public:
    using ConnectionTester = QVSettings_ServerViewController::ConnectionTester;
    static constexpr int paneCount = 8;

    // tester starts the connection tests of the editor; the sync pane is there while sync is.
    QVSettingsViewController(ConnectionStore &store, SettingsFollowers &followers, QVSyncDriver *sync,
                             ConnectionTester tester);

    void switchViewControllerWithTag(int tag);
    void showConnectionSettings();
    void showLandingPageSettings();

    void showWindow() override;
    void showSection(const char *section) override;

    QToolBar *toolbar() const;
    QWidget *pane(int tag) const;
    QVSettings_SettingsViewController *settingsViewController() const;
    QVSettings_ServerViewController *serverViewController() const;

private:
    void buildToolbar();

    QToolBar *m_toolbar = nullptr;
    std::array<QAction *, paneCount> m_items{};
    std::array<QWidget *, paneCount> m_panes{};
    QVSettings_SettingsViewController *m_settingsViewController = nullptr;
    QVSettings_ServerViewController *m_serverViewController = nullptr;
};
