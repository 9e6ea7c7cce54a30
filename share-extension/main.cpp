#include "core/endpoint/QVSignature.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessMemory.h"
#include "platform/desktop/DisplayRequired.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/process/ProgramCommandLine.h"
#include "platform/plist/UserDefaults.h"
#include "share-extension/EndpointClient.h"
#include "share-extension/FileManagerEntries.h"
#include "share-extension/ShareStrings.h"
#include "share-extension/ShareViewController.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

namespace {

// The log folder is named after the program.
void setUpLog()
{
    QCoreApplication::setApplicationName(QStringLiteral("ferrywing-share"));
    // The window tells the user what happened; the details go to the log file.
    Log::setUp(FileLocations::logDirectory(), Log::Console::Left);
}

}

// File managers start this program with the files and folders to share; it hands them to a running Ferrywing.
int main(int argc, char **argv)
{
    PrivateFiles::restrictNewFiles();
    ProgramCommandLine commandLine(QStringLiteral("Shares files and folders with the running Ferrywing, which uploads "
                                                  "them and copies the link.\nSeveral items or a folder become one zip "
                                                  "archive."));
    commandLine.parser().addPositionalArgument(
        QStringLiteral("FILE-OR-FOLDER"), QStringLiteral("The items to share. Put -- before names that begin with \"-\"."),
        QStringLiteral("FILE-OR-FOLDER..."));
    commandLine.parse(ProgramCommandLine::arguments(argc, argv));
    if (commandLine.outcome() != ProgramCommandLine::Outcome::Run)
        return commandLine.answer(argv[0], QStringLiteral("ferrywing-share (Ferrywing) " FERRYWING_VERSION));
    const QStringList items = commandLine.parser().positionalArguments();
    // The items are read already: Qt sees the program's name only, so that no item is taken for one of its options.
    int qtArgumentCount = 1;
    if (items.isEmpty()) {
        // No window to show, so no display needed: the run adds the file managers' entries and gives the usage.
        QCoreApplication application(qtArgumentCount, argv);
        setUpLog();
        FileManagerEntries::installOnce();
        std::fputs(qPrintable(ShareStrings::usage), stderr);
        return 2;
    }
    // The archive's writer allocates and frees zlib's state for every file.
    ProcessMemory::keepFreedMemoryForReuse();
    std::optional<DisplayRequired> displayRequired(std::in_place, ShareStrings::noDisplay.toLocal8Bit(), 2);
    QApplication application(qtArgumentCount, argv);
    displayRequired.reset();
    setUpLog();
    QApplication::setApplicationDisplayName(QStringLiteral("Ferrywing"));
    QApplication::setDesktopFileName(QStringLiteral("ferrywing-share"));
    FileManagerEntries::installOnce();

    const UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
                                + ShareStrings::sharedDefaults);
    EndpointClient endpoint(QVSignature::sharedKey(defaults));
    ShareViewController controller(items, endpoint);
    // The requests go out before the window is mapped and painted.
    controller.loadView();
    controller.show();
    // The helper's only event loop, run from main: nothing it serves is deleted under it.
    return controller.exec() == QDialog::Accepted ? 0 : 1;
}
