/*
 * Holds the fixed texts of the Android and iOS screenshot commands as inline QString constants, so
 * every file that includes the header shares one definition of each. Most come in pairs, a short
 * title and a longer informative text for the same alert. Placeholders are filled with
 * QString::arg: the two file-name formats take three arguments, and the not-found text and the iOS
 * tools text take one each.
 */
#pragma once

#include <QString>

// Names and texts of the device screenshots: file names, status titles and alerts. Their settings are in
// capture/CaptureSettings.h.
namespace PhoneStrings {

// Uploaded pictures: the application-support folder, the date and the extension
inline const QString androidScreenshotFileFormat = QStringLiteral("%1Android-Screen-Shot-%2.%3");
// No separator stands between %1 and the name, so whatever is passed as %1 must bring its own.
inline const QString iOSScreenshotFileFormat = QStringLiteral("%1iOS-Screen-Shot-%2.%3");

// One title per platform, so a running Android capture and a running iOS capture read differently.
inline const QString capturingAndroid = QStringLiteral("Capturing Android Screenshot...");
inline const QString capturingiOS = QStringLiteral("Capturing iOS Screenshot...");

// The chooser's title and button texts are shared by both platforms.
inline const QString selectDevice = QStringLiteral("Select device");
inline const QString cancel = QStringLiteral("Cancel");
// Shared by both busy alerts as their informative text.
inline const QString pleaseWait =
    QStringLiteral("Please wait until the current screenshot has been captured and try again.");
// %1 takes the name of the tool that was looked for, so "adb" gives "'adb' could not be found on
// your system."
inline const QString notFound = QStringLiteral("'%1' could not be found on your system.");

// Android
inline const QString androidBusy = QStringLiteral("Ferrywing is currently capturing an Android screenshot already");
inline const QString androidChooser = QStringLiteral("Multiple Android devices have been found");
inline const QString androidChooserText =
    QStringLiteral("Please select the Android device to capture the screenshot from.");
// Title and informative text for the case where the device list comes back empty.
inline const QString androidNoDevice = QStringLiteral("No connected and running Android devices have been found");
inline const QString androidNoDeviceText =
    QStringLiteral("No Android devices have been found that are connected to your computer and running. Please consult "
                   "the log files for more information.");
// Names its single tool outright and holds no placeholder, unlike the iOS tools text.
inline const QString adbNotInstalledText =
    QStringLiteral("'adb' is part of the Android Developer Tools and being installed e.g. by Android Studio.\n\n"
                   "Ferrywing requires this tool to be installed in the path above to be able to capture screenshots "
                   "from your Android device.");
inline const QString androidError =
    QStringLiteral("An error occurred while capturing a screenshot from your Android device.");
inline const QString androidErrorText =
    QStringLiteral("Ferrywing was unable to capture a screenshot from your Android device. Please consult the log "
                   "files for more information.");

// iOS
inline const QString iOSBusy = QStringLiteral("Ferrywing is currently capturing an iOS screenshot already");
inline const QString iOSChooser = QStringLiteral("Multiple iOS devices have been found");
inline const QString iOSChooserText = QStringLiteral("Please select the iOS device to capture the screenshot from.");
// Title and informative text for the case where no iOS device is listed.
inline const QString iOSNoDevice = QStringLiteral("No connected and running iOS devices found.");
inline const QString iOSNoDeviceText =
    QStringLiteral("No iOS devices have been found that are connected to your computer and running. Please consult "
                   "the log files for more information.");
inline const QString iOSFailed = QStringLiteral("Screenshot from iOS device could not be captured");
inline const QString iOSFailedText =
    QStringLiteral("Ferrywing was unable to capture a screenshot from your iOS device. Please make sure it is "
                   "connected to your computer and the screen is unlocked.");
// Informative text for a device that is reached but refuses the screenshot.
inline const QString iOSDiskImageText =
    QStringLiteral("The device offers screenshots only while its developer disk image is mounted. Mount it (for "
                   "example with \"ideviceimagemounter\" from libimobiledevice), then try again.");
// Informative text for when the device service does not answer, as opposed to a missing tool.
inline const QString iOSNoUsbmuxdText =
    QStringLiteral("The \"usbmuxd\" service, through which libimobiledevice reaches devices connected by cable, did "
                   "not answer. Make sure the Debian package \"usbmuxd\" is installed and the device is plugged in, "
                   "then try again.");
// Takes the missing tool's name as %1, so one text serves whichever libimobiledevice tool is
// absent.
inline const QString iOSToolsText =
    QStringLiteral("'%1' is part of libimobiledevice (the Debian package \"libimobiledevice-utils\"), which needs the "
                   "\"usbmuxd\" service to reach devices connected by cable.\n\nFerrywing requires these tools to be "
                   "able to capture screenshots from your iOS device.");

}
