#include "app/TrayApplication.h"
#include "app/TrayMain.h"
#include "app/TransportSetUp.h"
#include "app/WebserverSetUp.h"
#include "connectors/ssh/QVSSHSessionPool.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/endpoint/QVLocalEndpoint.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessMemory.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/DisplayRequired.h"
#include "platform/desktop/FontConfigWarmUp.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/plist/UserDefaults.h"
#include "platform/process/SingleInstance.h"
#include "platform/process/TerminationSignals.h"
#include "platform/process/WebWindowsClient.h"

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <type_traits>

namespace {

constexpr int backgroundWorkEndsWithin = 10000;
}

extern "C" Q_DECL_EXPORT int ferrywingTrayMain(int &argc, char **argv, const QStringList &request, int terminationPipe)
{
    static_assert(std::is_same_v<decltype(&ferrywingTrayMain), TrayMain::Entry>);
    ProcessMemory::returnLargeBlocksWhenFreed();
    // Read while Qt connects to the display and the launch runs.
    FontConfigWarmUp::start();
    std::optional<DisplayRequired> displayRequired(
        std::in_place,
        "ferrywing: the display that DISPLAY or WAYLAND_DISPLAY names could not be reached; Ferrywing runs in a "
        "desktop session.\n",
        2);
    QApplication application(argc, argv);
    displayRequired.reset();
    QApplication::setApplicationName(QStringLiteral("Ferrywing"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvo.net"));
    // Its menu entry: the icon and the entry of its windows and notifications.
    QApplication::setDesktopFileName(QStringLiteral("ferrywing"));
    QApplication::setQuitOnLastWindowClosed(false);
    SingleInstance instance(CoreStrings::singleInstanceName);
    instance.listen();
    // Made now, so that what ended runs left in the temporary folder goes at once; so do the files of writes that
    // were killed before they were put in place.
    FileLocations::temporaryDirectory();
    for (const QString &folder : {FileLocations::configDirectory(), FileLocations::applicationSupportDirectory()})
        PrivateFiles::removeLeftovers(folder);
    WebWindowsClient::setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/ferrywing-webwindows"));

    registerConnectors();
    // A first start changes a dozen settings on its way: they reach the disk in one write once the launch is done.
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setWriteFailureHandler([](const QString &reason) {
        Alert::show({.message = QStringLiteral("Ferrywing could not save its settings"),
                     .informativeText =
                         QStringLiteral("%1\n\nThe settings file keeps its earlier values. Ferrywing writes your "
                                        "changes again with the next change and when it quits; they are lost if the "
                                        "disk still refuses them then.")
                             .arg(reason)});
    });
    defaults.setRunTimeKeys(CoreSettings::runTimeKeys);
    // The share helper signs with the key it reads from the file: it is there before the endpoint answers, not once
    // the launch's held writes go out, which may be seconds later.
    QVSignature::createSharedKey(defaults);
    defaults.holdWrites();
    TrayApplication tray;
    const TerminationSignals termination(terminationPipe, [&tray] { tray.quit(); });
    QVAppDelegate &delegate = tray.delegate();
    const auto webServer = setUpWebserver(delegate);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     [&tray](const QStringList &message) { tray.handle(message); });

    tray.launch();
    defaults.releaseWrites();
    tray.handle(request);
    // Nothing before the endpoint needs the history: its file is opened once the program listens.
    Dispatch::main([] { HistoryStore::sharedInstance().open(); });
    // The server hears the goodbye of the sessions kept between uploads instead of a cut connection.
    QObject::connect(&application, &QApplication::aboutToQuit, [] { QVSSHSessionPool::shared().closeAll(); });
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate, &QVAppDelegate::applicationWillTerminate);
    const int status = application.exec();
    // The quit waited for the transfers, not for what runs on beside them or starts after them (an upload's
    // thumbnail, a session opened ahead, a session closed): that ends before the application and what it uses go.
    const int cutOff = Dispatch::finishGlobalWork(backgroundWorkEndsWithin);
    // History rows the store file refused are written now, into the file or the store's file of unsaved rows, and
    // so are settings an earlier write could not store.
    HistoryStore::sharedInstance().save();
    defaults.synchronize();
    if (cutOff > 0) {
        FW_LOG_ERROR(QStringLiteral("%1 background tasks still running at the end were cut off").arg(cutOff));
        // Nothing is destroyed under them.
        std::_Exit(status);
    }
    return status;
}
