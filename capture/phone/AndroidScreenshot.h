#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/desktop/TemporaryStatusItem.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// The Android screenshot command: finds adb, lists the connected devices (asking which one when there are several),
// has the chosen one write its screen as a PNG through "adb exec-out screencap -p" and uploads it as a screenshot.
// One capture at a time; everything on the main thread. adb is started with an argument list and a time limit,
// and killed when this object goes. It talks to a server of the user's own at
// "$XDG_RUNTIME_DIR/ferrywing-adb.socket" (starting it when needed), unless ADB_SERVER_SOCKET names another.
class AndroidScreenshot : public QObject
{
    Q_OBJECT
public:
    explicit AndroidScreenshot(QObject *parent = nullptr);

    void captureAndroidScreenshot();
    bool isRunning() const;
    // Shown while the device takes the picture; null otherwise.
    const TemporaryStatusItem *androidStatusItem() const;

private:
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
    ChildProcess m_adb;
    std::unique_ptr<QTemporaryFile> m_picture;
    std::unique_ptr<TemporaryStatusItem> m_statusItem;
};
