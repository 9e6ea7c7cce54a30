#pragma once

#include "settings/CliInstaller.h"

#include <QWidget>

class QCheckBox;
class QFormLayout;
class QPushButton;
class SettingsFollowers;
class QVLoginItemController;

// The general pane: the launch-at-login switch, the notification and tips switches, the three checkboxes and the
// three command shortcuts, and the button that installs or removes the command-line tool. Every change of the
// last five switches and boxes writes all five settings at once.
class QVSettings_SettingsViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_SettingsViewController(SettingsFollowers &followers, QWidget *parent = nullptr,
                                               CliInstaller cliInstaller = CliInstaller::standard());

    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *addControl(const char *name, const QString &title);
    void restoreControls();
    void restoreTipsTricks();

    void addLaunchAtLogin();
    void addShortcutRecorders(QFormLayout *layout);
    QWidget *buildCli();
    void installCliAction();
    void reloadCliButton();

    SettingsFollowers &m_followers;
    QVLoginItemController *m_launchAtLoginCtrl = nullptr;
    QCheckBox *m_launchAtLogin = nullptr;
    QCheckBox *m_notifications = nullptr;
    QCheckBox *m_tipsTricks = nullptr;
    QCheckBox *m_filenames = nullptr;
    QCheckBox *m_monochrome = nullptr;
    QCheckBox *m_shortener = nullptr;
    CliInstaller m_cliInstaller;
    QPushButton *m_installCliButton = nullptr;
};
