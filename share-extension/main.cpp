#include "core/QVSignature.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"
#include "share-extension/EndpointClient.h"
#include "share-extension/FileManagerEntries.h"
#include "share-extension/ShareStrings.h"
#include "share-extension/ShareViewController.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

// File managers start this program with the files and folders to share; it hands them to a running Ferrywing.
int main(int argc, char **argv)
{
    PrivateFiles::restrictNewFiles();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ferrywing-share"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ferrywing"));
    QApplication::setDesktopFileName(QStringLiteral("ferrywing-share"));

    FileManagerEntries::installOnce();
    const QStringList items = application.arguments().mid(1);
    if (items.isEmpty()) {
        std::fputs(qPrintable(ShareStrings::usage), stderr);
        return 2;
    }

    const UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
                                + ShareStrings::sharedDefaults);
    EndpointClient endpoint(QVSignature::sharedKey(defaults));
    ShareViewController controller(items, endpoint);
    controller.show();
    controller.loadView();
    // The helper's only event loop, run from main: nothing it serves is deleted under it.
    return controller.exec() == QDialog::Accepted ? 0 : 1;
}
