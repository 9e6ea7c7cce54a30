#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/desktop/TemporaryStatusItem.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <optional>

// The Android screenshot command: finds adb, lists the connected devices (asking which one when there are several),
// has the chosen one write its screen as a PNG through "adb exec-out screencap -p" and uploads it as a screenshot.
// One capture at a time; everything on the main thread. adb is started with an argument list and a time limit,
// and killed when this object goes. It talks to the user's own adb server when the kernel says the listener on adb's
// port is the user's, else to a server of its own at "$XDG_RUNTIME_DIR/ferrywing-adb.socket" (starting it when
// needed, ending it when this object goes), unless ADB_SERVER_SOCKET names another.
class AndroidScreenshot : public QObject
{
    Q_OBJECT
public:
    explicit AndroidScreenshot(QObject *parent = nullptr);
    ~AndroidScreenshot() override;

    void captureAndroidScreenshot();
    bool isRunning() const;
    // Shown while the device takes the picture; null otherwise.
    const TemporaryStatusItem *androidStatusItem() const;

private:
    // Nothing when there is no private runtime folder for a server of our own.
    std::optional<QProcessEnvironment> adbEnvironment();
    void checkForADBInAlternativeLocations();
    void selectAndroidDevice();
    void devicesListed(const ChildProcess::Result &result);
    void chooseDevice(const QStringList &serials);
    void captureAndroidScreenshotWithDeviceId(const QString &deviceId);
    void pictureTaken(const ChildProcess::Result &result);
    void androidError();
    void adbNotInstalled();
    void reset();

    bool m_running = false;
    QString m_adbPath;
    QString m_privateServer;  // the socket of our own server, once an adb command may have started it
    QString m_privateServerAdb;  // the adb that may have started it
    ChildProcess m_adb;
    std::unique_ptr<QTemporaryFile> m_picture;
    std::unique_ptr<TemporaryStatusItem> m_statusItem;
};
