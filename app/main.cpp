#include "app/CommandLine.h"
#include "app/TrayApplication.h"
#include "app/TransportSetUp.h"
#include "app/WebserverSetUp.h"
#include "core/CoreStrings.h"
#include "core/GlobalShortcuts.h"
#include "core/QVLocalEndpoint.h"
#include "platform/FileLocations.h"
#include "platform/PrivateFiles.h"
#include "platform/SingleInstance.h"
#include "platform/WebWindowsClient.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    PrivateFiles::restrictNewFiles();
    std::fputs("main_nonmas()\n", stderr);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywing"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvo.net"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList request = CommandLine::message(application.arguments().mid(1));
    if (CommandLine::kind(request) == CommandLine::Kind::Command
        && !GlobalShortcuts::commands().contains(CommandLine::command(request))) {
        std::fprintf(stderr, "Unknown command \"%s\". The commands are: %s\n",
                     qPrintable(CommandLine::command(request)), qPrintable(GlobalShortcuts::commands().join(", ")));
        return 2;
    }
    SingleInstance instance(CoreStrings::singleInstanceName);
    if (instance.forwardToRunningInstance(request))
        return 0;
    instance.listen();
    // Made now, so that what ended runs left in the temporary folder goes at once.
    FileLocations::temporaryDirectory();
    WebWindowsClient::setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/ferrywing-webwindows"));

    registerTransports();
    TrayApplication tray;
    QVAppDelegate &delegate = tray.delegate();
    const auto webServer = setUpWebserver(delegate);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     [&tray](const QStringList &message) { tray.handle(message); });

    tray.launch();
    tray.handle(request);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate, &QVAppDelegate::applicationWillTerminate);
    return application.exec();
}
