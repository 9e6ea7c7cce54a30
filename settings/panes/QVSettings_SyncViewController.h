#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVSyncDriver;

// The sync pane: signs this machine in to and out of history sync, sets how often it pulls, whether the custom
// landing page and the preview images travel with it, and shows the driver's status line.
class QVSettings_SyncViewController : public QWidget
{
    Q_OBJECT
public:
    // Seconds of the interval items 0 to 4.
    static constexpr int intervals[] = {30, 60, 300, 900, 1800};

    QVSettings_SyncViewController(QVSyncDriver &driver, QWidget *parent = nullptr);

    void signInBtn();
    void signOutBtn();
    void signUpBtn();
    void learnMoreBtn();
    void syncIntervalChanged(int index);
    void save();
    void savePreviewImages();
    void reloadUserData();
    void syncStatusUpdate(const QVariantMap &status);

private:
    QWidget *buildLoginView();
    QWidget *buildLoggedInView();
    QWidget *buildOptions();
    void awakeFromNib();
    void showSignedIn(bool signedIn);
    // The sign-in again, saying that the session ended.
    void showLoggedOut();
    void setBusy(bool busy);

    QVSyncDriver &m_driver;
    QWidget *m_loginView = nullptr;
    QWidget *m_loggedInView = nullptr;
    QLineEdit *m_emailAddress = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_signInBtn = nullptr;
    QProgressBar *m_loadingIndicator = nullptr;
    QLabel *m_statusMessage = nullptr;
    QLabel *m_loggedInEmailAddress = nullptr;
    QLabel *m_syncStatus = nullptr;
    QLabel *m_syncStatusDate = nullptr;
    QComboBox *m_syncInterval = nullptr;
    QCheckBox *m_syncLandingPage = nullptr;
    QCheckBox *m_syncPreviewImages = nullptr;
};
