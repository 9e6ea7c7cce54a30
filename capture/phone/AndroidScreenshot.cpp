#include "capture/phone/AndroidScreenshot.h"

#include "capture/CaptureSettings.h"
#include "capture/phone/AndroidDeviceList.h"
#include "capture/phone/DeviceChooser.h"
#include "capture/phone/DevicePicture.h"
#include "capture/phone/PhoneStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/network/LoopbackSocketOwner.h"
#include "platform/plist/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace {

const QString adb = QStringLiteral("adb");
// An unplugged or unauthorised device can keep adb waiting: the listing and the picture get a limit.
constexpr int listingTimeLimitMs = 20000;
constexpr int captureTimeLimitMs = 20000;

const QString serverSocketVariable = QStringLiteral("ADB_SERVER_SOCKET");
const QString serverPortVariable = QStringLiteral("ANDROID_ADB_SERVER_PORT");
const QString serverSocketName = QStringLiteral("ferrywing-adb.socket");
constexpr quint16 defaultServerPort = 5037;
constexpr int killServerTimeLimitSeconds = 5;

// The server the adb client talks to unless told otherwise: 127.0.0.1:5037, or the port the user set.
quint16 usersServerPort(const QProcessEnvironment &environment)
{
    bool ok = false;
    const uint port = environment.value(serverPortVariable).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : defaultServerPort;
}

// Where the SDK and the distributions put adb when it is not on the search path.
QStringList adbLocations()
{
    return {QDir::homePath() + QStringLiteral("/Android/Sdk/platform-tools/adb"), QStringLiteral("/usr/bin/adb"),
            QStringLiteral("/usr/lib/android-sdk/platform-tools/adb")};
}

}

AndroidScreenshot::AndroidScreenshot(QObject *parent) : QObject(parent)
{
}

// The user's own server goes on serving the user; ours is no one's once the program has gone.
AndroidScreenshot::~AndroidScreenshot()
{
    if (m_privateServer.isEmpty())
        return;
    m_adb.abort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(serverSocketVariable, m_privateServer);
    FW_LOG_INFO(QStringLiteral("Ending the adb server at %1").arg(m_privateServer));
    // A client of its own ends the server, so the quit does not wait for it; timeout ends a client that hangs.
    QProcess stop;
    stop.setProgram(QStringLiteral("timeout"));
    stop.setArguments({QString::number(killServerTimeLimitSeconds), m_privateServerAdb, QStringLiteral("kill-server")});
    stop.setProcessEnvironment(environment);
    stop.setStandardOutputFile(QProcess::nullDevice());
    stop.setStandardErrorFile(QProcess::nullDevice());
    stop.startDetached();
}

// The adb client looks for its server on 127.0.0.1:5037, where any account of the machine may be listening before
// the user's own server starts, and would take that account's picture for the device's. So that server is used only
// when the kernel says its listener is the user's; otherwise a server of ours listens on a socket in the user's private
// runtime folder, started by the first adb command and ended when the program quits. A server the user named in
// ADB_SERVER_SOCKET is used as it is.
std::optional<QProcessEnvironment> AndroidScreenshot::adbEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(serverSocketVariable))
        return environment;
    const quint16 port = usersServerPort(environment);
    if (LoopbackSocketOwner::ofListener(AF_INET, port) == geteuid())
        return environment;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return std::nullopt;
    m_privateServer = QStringLiteral("localfilesystem:%1/%2").arg(runtime, serverSocketName);
    m_privateServerAdb = m_adbPath;
    environment.insert(serverSocketVariable, m_privateServer);
    return environment;
}

void AndroidScreenshot::captureAndroidScreenshot()
{
    if (m_running) {
        Alert::show({PhoneStrings::androidBusy, PhoneStrings::pleaseWait});
        return;
    }
    m_running = true;
    if (m_adbPath.isEmpty())
        checkForADBInAlternativeLocations();
    else
        selectAndroidDevice();
}

bool AndroidScreenshot::isRunning() const
{
    return m_running;
}

const TemporaryStatusItem *AndroidScreenshot::androidStatusItem() const
{
    return m_statusItem.get();
}

void AndroidScreenshot::checkForADBInAlternativeLocations()
{
    m_adbPath = QStandardPaths::findExecutable(adb);
    for (const QString &location : adbLocations()) {
        if (!m_adbPath.isEmpty())
            break;
        if (QFileInfo(location).isExecutable())
            m_adbPath = location;
    }
    if (m_adbPath.isEmpty())
        adbNotInstalled();
    else
        selectAndroidDevice();
}

void AndroidScreenshot::selectAndroidDevice()
{
    const std::optional<QProcessEnvironment> environment = adbEnvironment();
    if (!environment) {
        FW_LOG_ERROR(QStringLiteral("No private runtime folder for an adb server of this user's own"));
        androidError();
        return;
    }
    m_adb.setEnvironment(*environment);
    FW_LOG_INFO(QStringLiteral("Using adb: %1, server %2")
                    .arg(m_adbPath, environment->value(serverSocketVariable,
                                                       QStringLiteral("127.0.0.1:%1 (the user's own)")
                                                           .arg(usersServerPort(*environment)))));
    m_adb.start(m_adbPath, {QStringLiteral("devices")}, listingTimeLimitMs,
                [this](const ChildProcess::Result &result) { devicesListed(result); });
}

void AndroidScreenshot::devicesListed(const ChildProcess::Result &result)
{
    if (!result.succeeded) {
        FW_LOG_ERROR(QStringLiteral("adb devices failed: %1").arg(result.summary()));
        if (result.timedOut)
            androidError();
        else
            adbNotInstalled();
        return;
    }
    const std::optional<QStringList> serials = AndroidDeviceList::usableSerials(QString::fromUtf8(result.output));
    if (!serials) {
        androidError();
        return;
    }
    if (serials->isEmpty()) {
        Alert::show({PhoneStrings::androidNoDevice, PhoneStrings::androidNoDeviceText});
        m_running = false;
        return;
    }
    chooseDevice(*serials);
}

void AndroidScreenshot::chooseDevice(const QStringList &serials)
{
    if (serials.size() == 1) {
        captureAndroidScreenshotWithDeviceId(serials.first());
        return;
    }
    const QString lastUsed = SecureDefaults::shared().value(CaptureSettings::androidScreenshotLastUsedDevice);
    DeviceChooser::choose({PhoneStrings::androidChooser, PhoneStrings::androidChooserText, serials,
                           DeviceChooser::preselected(serials, lastUsed)},
                          [this, serials](std::optional<int> chosen) {
                              if (!chosen) {
                                  m_running = false;
                                  return;
                              }
                              FW_LOG_INFO(QStringLiteral("Selected device: %1").arg(serials.value(*chosen)));
                              captureAndroidScreenshotWithDeviceId(serials.value(*chosen));
                          },
                          this);
}

void AndroidScreenshot::captureAndroidScreenshotWithDeviceId(const QString &deviceId)
{
    if (deviceId.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Invalid deviceId, aborting!"));
        androidError();
        return;
    }
    SecureDefaults &settings = SecureDefaults::shared();
    settings.setValue(CaptureSettings::androidScreenshotLastUsedDevice, deviceId);
    settings.defaults().synchronize();
    m_picture = std::make_unique<QTemporaryFile>(FileLocations::temporaryDirectory()
                                                 + QStringLiteral("android-screenshot-XXXXXX.png"));
    if (!m_picture->open()) {
        FW_LOG_ERROR(QStringLiteral("Error while capturing Android screenshot: %1").arg(m_picture->errorString()));
        androidError();
        return;
    }
    m_statusItem = std::make_unique<TemporaryStatusItem>(PhoneStrings::capturingAndroid);
    // The serial is one argument of its own: network serials hold characters a shell would act on.
    m_adb.start(m_adbPath,
                {QStringLiteral("-s"), deviceId, QStringLiteral("exec-out"), QStringLiteral("screencap"),
                 QStringLiteral("-p")},
                captureTimeLimitMs, [this](const ChildProcess::Result &result) { pictureTaken(result); },
                m_picture->fileName());
}

void AndroidScreenshot::pictureTaken(const ChildProcess::Result &result)
{
    m_statusItem.reset();
    const QString error = result.succeeded
        ? DevicePicture::saveAndUpload(m_picture->fileName(), PhoneStrings::androidScreenshotFileFormat)
        : result.summary();
    if (!result.succeeded || !error.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Error while capturing Android screenshot: %1").arg(error));
        androidError();
        return;
    }
    m_picture.reset();
    m_running = false;
}

void AndroidScreenshot::androidError()
{
    Alert::show({PhoneStrings::androidError, PhoneStrings::androidErrorText});
    FW_LOG_ERROR(QStringLiteral("Android used paths: %1").arg(m_adbPath));
    reset();
}

void AndroidScreenshot::adbNotInstalled()
{
    Alert::show({PhoneStrings::notFound.arg(m_adbPath.isEmpty() ? adb : m_adbPath), PhoneStrings::adbNotInstalledText});
    reset();
}

// After a failure the next command looks for adb again.
void AndroidScreenshot::reset()
{
    m_adb.abort();
    m_adbPath.clear();
    m_picture.reset();
    m_statusItem.reset();
    m_running = false;
}
