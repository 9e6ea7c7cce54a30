/*
 * Takes a screenshot of a connected iOS device with command-line tools and uploads it, one capture
 * at a time as guarded by m_running. The capture runs as a chain of callbacks on one child
 * process. idevice_id -l lists the UDIDs, and ideviceinfo names each device in turn when there are
 * several. The chooser then picks one, and idevicescreenshot writes the picture to a temporary
 * file that DevicePicture converts and uploads. A failed first attempt is retried once after 2 s,
 * an abort timer gives up 10 s after the device was chosen, and stopiOSCaptureSession resets the
 * timers, the tool, the file and the status.
 */
#include "capture/phone/IosScreenshot.h"

#include "capture/CaptureSettings.h"
#include "capture/phone/DeviceChooser.h"
#include "capture/phone/DevicePicture.h"
#include "capture/phone/PhoneStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"

#include <QStandardPaths>

#include <utility>

namespace {

// Each tool call gets 10 s. The abort timer also counts 10 s, from the start of the first attempt,
// so it spans both attempts and the 2 s between them.
constexpr int toolTimeLimitMs = 10000;
constexpr int secondTryDelayMs = 2000;
constexpr int abortDelayMs = 10000;
constexpr int firstAttempt = 1;
constexpr int lastAttempt = 2;

bool needsDiskImage(const ChildProcess::Result &result)
{
    // Standard output and error output are searched together and without regard to case for this
    // phrase.
    return QString::fromUtf8(result.output + result.errorOutput)
        .contains(QStringLiteral("developer disk image"), Qt::CaseInsensitive);
}

}

IosScreenshot::IosScreenshot(QObject *parent) : QObject(parent)
{
    m_abortTimer.setSingleShot(true);
    m_abortTimer.setInterval(abortDelayMs);
    connect(&m_abortTimer, &QTimer::timeout, this, &IosScreenshot::abortiOSCapture);
    m_secondTry.setSingleShot(true);
    m_secondTry.setInterval(secondTryDelayMs);
    // The timed retry is always the last attempt, so a second failure gives up.
    connect(&m_secondTry, &QTimer::timeout, this, [this] { captureStill(lastAttempt); });
}

void IosScreenshot::captureiOSScreenshot()
{
    if (m_running) {
        Alert::show({PhoneStrings::iOSBusy, PhoneStrings::pleaseWait});
        return;
    }
    // The tools are checked before m_running is set, so a missing tool leaves no capture marked as
    // running.
    if (!findTools())
        return;
    m_running = true;
    m_tool.start(m_idevice_id, {QStringLiteral("-l")}, toolTimeLimitMs,
                 [this](const ChildProcess::Result &result) { devicesListed(result); });
}

bool IosScreenshot::isRunning() const
{
    return m_running;
}

const TemporaryStatusItem *IosScreenshot::iOSStatusItem() const
{
    return m_statusItem.get();
}

bool IosScreenshot::findTools()
{
    // Stops at the first tool not on the search path and alerts about that one; paths found before
    // it stay set.
    for (auto [path, name] : {std::pair{&m_idevice_id, "idevice_id"}, std::pair{&m_ideviceinfo, "ideviceinfo"},
                              std::pair{&m_idevicescreenshot, "idevicescreenshot"}}) {
        const QString tool = QString::fromLatin1(name);
        *path = QStandardPaths::findExecutable(tool);
        if (path->isEmpty()) {
            Alert::show({PhoneStrings::notFound.arg(tool), PhoneStrings::iOSToolsText.arg(tool)});
            return false;
        }
    }
    return true;
}

void IosScreenshot::devicesListed(const ChildProcess::Result &result)
{
    if (!result.succeeded) {
        FW_LOG_ERROR(QStringLiteral("idevice_id failed: %1").arg(result.summary()));
        Alert::show({PhoneStrings::iOSNoDevice, PhoneStrings::iOSNoUsbmuxdText});
        m_running = false;
        return;
    }
    m_devices.clear();
    // Each non-empty line is one UDID, used as both name and id until ideviceinfo supplies a name.
    for (const QString &line : QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            m_devices.append({line.trimmed(), line.trimmed()});
    }
    FW_LOG_INFO(QStringLiteral("Found devices: %1").arg(QString::fromUtf8(result.output).simplified()));
    if (m_devices.isEmpty()) {
        Alert::show({PhoneStrings::iOSNoDevice, PhoneStrings::iOSNoDeviceText});
        m_running = false;
        return;
    }
    // A single device is captured without being named or asked about.
    if (m_devices.size() == 1)
        captureiOSScreenshotFromDevice(m_devices.first());
    else
        nameDevice(0);
}

// One device after the other; a device that gives no name keeps its UDID as its name.
void IosScreenshot::nameDevice(int index)
{
    // Ends the chain once every device has been asked: with two devices, calls 0 and 1 ask, and
    // call 2 opens the chooser.
    if (index == m_devices.size()) {
        chooseDevice();
        return;
    }
    const QStringList arguments{QStringLiteral("-u"), m_devices[index].udid, QStringLiteral("-k"),
                                QStringLiteral("DeviceName")};
    m_tool.start(m_ideviceinfo, arguments, toolTimeLimitMs, [this, index](const ChildProcess::Result &result) {
                     const QString name = QString::fromUtf8(result.output).trimmed();
                     if (result.succeeded && !name.isEmpty())
                         m_devices[index].name = name;
                     nameDevice(index + 1);
                 });
}

void IosScreenshot::chooseDevice()
{
    QStringList names;
    QStringList udids;
    for (const Device &device : std::as_const(m_devices)) {
        names << device.name;
        udids << device.udid;
    }
    // The stored last device is a UDID, so it is looked up among the UDIDs, whose order matches
    // the names that are shown.
    const QString lastUsed = SecureDefaults::shared().value(CaptureSettings::iOSScreenshotLastUsedDevice);
    DeviceChooser::choose(
        {PhoneStrings::iOSChooser, PhoneStrings::iOSChooserText, names, DeviceChooser::preselected(udids, lastUsed)},
        [this, devices = m_devices](std::optional<int> chosen) {
            if (!chosen) {
                m_running = false;
                return;
            }
            FW_LOG_INFO(QStringLiteral("Selected device: %1").arg(devices.value(*chosen).name));
            captureiOSScreenshotFromDevice(devices.value(*chosen));
        },
        this);
}

void IosScreenshot::captureiOSScreenshotFromDevice(const Device &device)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The UDID is stored as last used before capturing, so it is preselected next time even if
    // this capture fails.
    settings.setValue(CaptureSettings::iOSScreenshotLastUsedDevice, device.udid);
    settings.defaults().synchronize();
    m_udid = device.udid;
    m_statusItem = std::make_unique<TemporaryStatusItem>(PhoneStrings::capturingiOS);
    // Started once for the capture, not for each attempt.
    m_abortTimer.start();
    captureStill(firstAttempt);
}

void IosScreenshot::captureStill(int attempt)
{
    // Each attempt gets a new temporary file; replacing the pointer deletes the previous
    // QTemporaryFile, which removes its file.
    m_picture = std::make_unique<QTemporaryFile>(FileLocations::temporaryDirectory()
                                                 + QStringLiteral("ios-screenshot-XXXXXX"));
    if (!m_picture->open()) {
        FW_LOG_ERROR(QStringLiteral("Error while capturing screenshot from iOS: %1").arg(m_picture->errorString()));
        failedToCaptureiOSScreenshot(PhoneStrings::iOSFailedText);
        return;
    }
    // The UDID is one argument of its own, whatever it holds.
    m_tool.start(m_idevicescreenshot, {QStringLiteral("-u"), m_udid, m_picture->fileName()}, toolTimeLimitMs,
                 [this, attempt](const ChildProcess::Result &result) { stillTaken(attempt, result); });
}

void IosScreenshot::stillTaken(int attempt, const ChildProcess::Result &result)
{
    // saveAndUpload runs only when the tool succeeded; otherwise the error is the process summary.
    const QString error = result.succeeded
        ? DevicePicture::saveAndUpload(m_picture->fileName(), PhoneStrings::iOSScreenshotFileFormat)
        : result.summary();
    if (result.succeeded && error.isEmpty()) {
        stopiOSCaptureSession();
        return;
    }
    FW_LOG_ERROR(QStringLiteral("Error: %1").arg(error));
    // A missing developer disk image fails at once without the retry.
    if (needsDiskImage(result)) {
        failedToCaptureiOSScreenshot(PhoneStrings::iOSDiskImageText);
    } else if (attempt == firstAttempt) {
        FW_LOG_ERROR(QStringLiteral("iOS Capture: First try failed"));
        // The second attempt starts 2 s later, when m_secondTry fires.
        m_secondTry.start();
    } else {
        FW_LOG_ERROR(QStringLiteral("iOS Capture: Second try failed, giving up"));
        failedToCaptureiOSScreenshot(PhoneStrings::iOSFailedText);
    }
}

void IosScreenshot::abortiOSCapture()
{
    // Nothing is done when no capture is running.
    if (!m_running)
        return;
    // abortDelayMs / 1000 puts 10 in the message.
    FW_LOG_ERROR(QStringLiteral("iOS Capture: no picture after %1 s, giving up").arg(abortDelayMs / 1000));
    failedToCaptureiOSScreenshot(PhoneStrings::iOSFailedText);
}

void IosScreenshot::failedToCaptureiOSScreenshot(const QString &informativeText)
{
    Alert::show({PhoneStrings::iOSFailed, informativeText});
    stopiOSCaptureSession();
}

// The tool still running is killed and its answer dropped, so nothing of this capture reaches the next one.
void IosScreenshot::stopiOSCaptureSession()
{
    // Both timers are stopped first, so neither a retry nor an abort fires into the next capture.
    m_abortTimer.stop();
    m_secondTry.stop();
    m_tool.abort();
    m_picture.reset();
    m_statusItem.reset();
    m_running = false;
}
