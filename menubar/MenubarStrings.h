#pragma once

#include <QString>
#include <QStringList>

// Names and texts of the menu-bar interface: notifications, plain settings keys, user-visible texts.
// Names the core owns are in core/CoreStrings.h, those of the upload engine in upload/UploadStrings.h.
namespace MenubarStrings {

// Notifications
inline const QString openSettingsWindow = QStringLiteral("openSettingsWindow");

// Plain settings; "disableHelp" is the general pane's (SettingsStrings::General)
inline const QString popupShows = QStringLiteral("popupShows");
inline const QString captureScreenShortcut = QStringLiteral("captureScreenShortcut");
inline const QString captureSelectionShortcut = QStringLiteral("captureSelectionShortcut");
inline const QString captureAnnotateShortcut = QStringLiteral("captureAnnotateShortcut");
inline const QString pasteboardUploadShortcut = QStringLiteral("pasteboardUploadShortcut");
inline const QString screenRecordingShortcut = QStringLiteral("screenRecordingShortcut");
inline const QString composeNoteShortcut = QStringLiteral("composeNoteShortcut");
inline const QString captureAndroidShortcut = QStringLiteral("captureAndroidShortcut");
inline const QString captureiOSShortcut = QStringLiteral("captureiOSShortcut");

// Texts
inline const QString composeNote = QStringLiteral("Compose Note");
inline const QString captureScreenshot = QStringLiteral("Capture Screenshot");
inline const QString startScreenRecording = QStringLiteral("Start Screen Recording");
inline const QString menu = QStringLiteral("Menu");
inline const QString noConnectionsAvailable = QStringLiteral("No connections available");
inline const QString setUpConnectionInPreferences = QStringLiteral("Set up a connection in the Preferences.");
inline const QString unableToChangeProvider = QStringLiteral("Unable to change provider right now");
inline const QString currentlyUploading =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you try "
                   "to change the active connection.");
inline const QString failedToUpdateActiveConnection = QStringLiteral("Failed to update active connection: %1");
inline const QString moreUploadsInHistory = QStringLiteral("More Uploads in Upload History...");

// Shown now and then when the popover opens; Ctrl and Alt take the place of the Mac's Command and Option.
inline const QStringList tips = {
    QStringLiteral("When pressing Ctrl while dragging & dropping a file, you can select the connection before the "
                   "upload starts."),
    QStringLiteral("When pressing Alt while dragging & dropping a file, the landing page will be skipped."),
    QStringLiteral("You can set up keyboard shortcuts for almost anything in the preferences."),
    QStringLiteral("You can install a Ferrywing CLI tool in the preferences and use Ferrywing from the terminal."),
    QStringLiteral("You can use Markdown when composing a note to get a custom formatting."),
    QStringLiteral("You can set up a HTML template for your Notes which e.g. includes your corporate or personal "
                   "design."),
    QStringLiteral("You can set up any number of connections and switch between them to suit your needs."),
    QStringLiteral("You can export & import connections to skip the connection setup when switching computers."),
    QStringLiteral("You can set up many different ways to randomize your upload filenames in the Upload "
                   "preferences."),
    QStringLiteral("You can set up a custom URL shortener, for example Bitly or is.gd, in the Upload preferences."),
    QStringLiteral("You can have the URL to your upload copied to clipboard before the upload finishes if you don't "
                   "want to wait."),
    QStringLiteral("You can enable Ferrywing Zone in the upload preferences if you don't want to drag all the way up "
                   "to the panel."),
    QStringLiteral("You can capture and annotate screenshots by either a keyboard shortcut or the 3rd button at the "
                   "top left of this window."),
    QStringLiteral("You can select the format in which your screenshots should be saved in the Screenshots "
                   "preferences."),
    QStringLiteral("With Ferrywing Mirror, you can directly capture screenshots from connected iOS or Android "
                   "devices."),
    QStringLiteral("You can set up a landing page for your uploads with your corporate or personal design."),
    QStringLiteral("With Ferrywing Sync, you can synchronize your upload history across all your devices using "
                   "Ferrywing."),
    QStringLiteral("With \"Open With\" Ferrywing, you can upload any number of files from almost any app on your "
                   "computer."),
    QStringLiteral("When using Ferrywing Cloud, you will have access statistics for your uploads right in this "
                   "window."),
    QStringLiteral("You can convert screen recordings to GIFs. Just click the GIF button before starting a screen "
                   "recording."),
};

}
