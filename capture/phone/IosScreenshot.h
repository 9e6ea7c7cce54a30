#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/desktop/TemporaryStatusItem.h"

#include <QList>
#include <QObject>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

// The iOS screenshot command, through libimobiledevice: lists the devices usbmuxd reaches ("idevice_id"), names
// them ("ideviceinfo"), asks which one when there are several, has "idevicescreenshot" take the picture (a second
// try 2 s after a failed first) and uploads it as a PNG screenshot. A capture that has produced nothing 10 s after
// it started is given up: the tool is killed and nothing it might still deliver is uploaded. One capture at a
// time; everything on the main thread; the tools get an argument list and a time limit each.
class IosScreenshot : public QObject
{
    Q_OBJECT
public:
    explicit IosScreenshot(QObject *parent = nullptr);

    void captureiOSScreenshot();
    bool isRunning() const;
    // Shown while the picture is taken; null otherwise.
    const TemporaryStatusItem *iOSStatusItem() const;

private:
    struct Device
    {
        QString udid;
        QString name;
    };

    bool findTools();
    void devicesListed(const ChildProcess::Result &result);
    void nameDevice(int index);
    void chooseDevice();
    void captureiOSScreenshotFromDevice(const Device &device);
    void captureStill(int attempt);
    void stillTaken(int attempt, const ChildProcess::Result &result);
    void abortiOSCapture();
    void failedToCaptureiOSScreenshot(const QString &informativeText);
    void stopiOSCaptureSession();

    bool m_running = false;
    QString m_idevice_id;
    QString m_ideviceinfo;
    QString m_idevicescreenshot;
    QList<Device> m_devices;
    QString m_udid;
    ChildProcess m_tool;
    QTimer m_abortTimer;
    QTimer m_secondTry;
    std::unique_ptr<QTemporaryFile> m_picture;
    std::unique_ptr<TemporaryStatusItem> m_statusItem;
};
