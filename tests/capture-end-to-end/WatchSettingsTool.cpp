// Turns on the upload of the screenshots saved in a folder, in the settings file of a Ferrywing installation that
// has not yet started, as the preferences would store it.
//   capture_e2e_watch_settings SETTINGS_FILE FOLDER

#include "capture/CaptureSettings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 2) {
        std::fputs("usage: capture_e2e_watch_settings SETTINGS_FILE FOLDER\n", stderr);
        return 2;
    }
    UserDefaults defaults(arguments.at(0));
    SecureDefaults settings(defaults);
    settings.setSecret(settings.configuredSecret());
    settings.setValue(CaptureSettings::legacyScreenshotEnabled, true);
    settings.setValue(CaptureSettings::legacyScreenshotDirectory, arguments.at(1).toUtf8());
    return defaults.synchronize() ? 0 : 1;
}
