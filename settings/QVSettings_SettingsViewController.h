#pragma once

#include <QWidget>

class QCheckBox;
class QVAppDelegate;
class QVLoginItemController;

// The general pane: the launch-at-login switch, the notification and tips switches and the three checkboxes. Every
// change of the last five writes all five settings at once.
class QVSettings_SettingsViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_SettingsViewController(QVAppDelegate &delegate, QWidget *parent = nullptr);

    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *addControl(const char *name, const QString &title);
    void restoreControls();
    void restoreTipsTricks();

    void addLaunchAtLogin();

    QVAppDelegate &m_delegate;
    QVLoginItemController *m_launchAtLoginCtrl = nullptr;
    QCheckBox *m_launchAtLogin = nullptr;
    QCheckBox *m_notifications = nullptr;
    QCheckBox *m_tipsTricks = nullptr;
    QCheckBox *m_filenames = nullptr;
    QCheckBox *m_monochrome = nullptr;
    QCheckBox *m_shortener = nullptr;
};
