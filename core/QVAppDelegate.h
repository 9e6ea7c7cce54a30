#pragma once

#include "core/ConnectionStore.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>

// The application's one delegate: launch, the connection store, the network flag, the in-progress record and
// the window openers through which every subsystem brings up a window.
class QVAppDelegate : public QObject
{
    Q_OBJECT
public:
    using ConnectionChoice = std::function<void(const QString &connectionKey, bool landingPage, bool shortener)>;

    QVAppDelegate();
    ~QVAppDelegate() override;
    static QVAppDelegate *shared();

    ConnectionStore &connectionStore();

    void applicationDidFinishLaunching();
    bool didFinishLaunching() const;
    void applicationOpenFiles(const QStringList &paths);

    std::optional<bool> internetConnection() const;  // nullopt until the first check, which readers take as NO
    bool hasInternetConnection() const;
    bool darkMode() const;
    void setUpYosemiteStuff();

    QVariantMap uploadInProgress() const;
    void setUploadInProgress(const QVariantMap &record);  // an empty record clears it

    void openSettingsWindow();
    void openConnectionSettings();
    void openLandingPageEditor();
    void openConnectionSettingsAndCreateNewCloud();
    void openHistoryWindow();
    void openAboutWindow();
    void composeNote();
    void openScreenRecordingWindow();
    void showConnectionChooser(ConnectionChoice choice);
};
