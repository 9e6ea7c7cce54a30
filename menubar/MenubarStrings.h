/*
 * Holds the menu-bar interface's fixed strings as inline constants, so every translation unit
 * shares one definition of each. Notification names are matched as exact strings between the code
 * that posts them and the code that listens, so one spelling here serves both sides. The
 * user-visible texts are used as written. Several carry a %1 that the caller fills with
 * QString::arg. Those with an ampersand must go through MenuText::escaped before they become a
 * menu entry's or a button's text.
 */
#pragma once

#include <QString>
#include <QStringList>

// Names and texts of the menu-bar interface: notifications and user-visible texts; its settings are in
// menubar/MenubarSettings.h.
// Names the core owns are in core/CoreStrings.h, those of the upload engine in upload/UploadStrings.h.
namespace MenubarStrings {

// Notifications
inline const QString openSettingsWindow = QStringLiteral("openSettingsWindow");
// Posted by the drop view on a click: the status item opens or closes the popover
inline const QString togglePopover = QStringLiteral("TogglePopover");
// Matched by exact spelling like the other notification names; its lower-case first letter differs
// from togglePopover's value and must be kept as it is.
inline const QString popoverWillBeShown = QStringLiteral("popoverWillBeShown");

// Texts
inline const QString composeNote = QStringLiteral("Compose Note");
// Commands of both the tray menu and the popover's menus: one spelling for each.
inline const QString uploadFromClipboard = QStringLiteral("Upload From Clipboard");
// This entry and the four below each hold a single &, which Qt would take as a mnemonic mark. As
// menu or button texts they go through MenuText::escaped, which doubles it so it shows as written.
inline const QString captureAndUploadScreen = QStringLiteral("Capture & Upload Screen");
inline const QString captureAndUploadSelection = QStringLiteral("Capture & Upload Selection");
inline const QString captureAndAnnotate = QStringLiteral("Capture & Annotate");
inline const QString captureAndUploadAndroidScreen = QStringLiteral("Capture & Upload Android Screen");
inline const QString captureAndUploadiOSScreen = QStringLiteral("Capture & Upload iOS Screen");
// Has no ampersand, so this text shows as written even without escaping.
inline const QString captureScreenRecording = QStringLiteral("Capture Screen Recording");
// The three trailing dots are part of the text itself.
inline const QString preferences = QStringLiteral("Preferences...");
inline const QString aboutFerrywing = QStringLiteral("About Ferrywing");
inline const QString quitFerrywing = QStringLiteral("Quit Ferrywing");
inline const QString captureScreenshot = QStringLiteral("Capture Screenshot");
inline const QString startScreenRecording = QStringLiteral("Start Screen Recording");
inline const QString menu = QStringLiteral("Menu");
inline const QString noConnectionsAvailable = QStringLiteral("No connections available");
inline const QString setUpConnectionInPreferences = QStringLiteral("Set up a connection in the Preferences.");
inline const QString unableToChangeProvider = QStringLiteral("Unable to change provider right now");
inline const QString currentlyUploading =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you try "
                   "to change the active connection.");
// %1 takes the failure reason, filled in by the caller with arg().
inline const QString failedToUpdateActiveConnection = QStringLiteral("Failed to update active connection: %1");
inline const QString moreUploadsInHistory = QStringLiteral("More Uploads in Upload History...");

// Recent uploads and the history
inline const QString syncWebInterface = QStringLiteral("https://ferrywing.quorvo.net/sync/");
inline const QString doNotShowAgain = QStringLiteral("Do not show this message again");
// Unlike the texts around them, this entry and the next two are camelCase names rather than
// sentences. They only work where their exact spelling matches.
inline const QString inQueue = QStringLiteral("inQueue");
inline const QString isAborted = QStringLiteral("isAborted");
inline const QString shortener = QStringLiteral("shortener");
inline const QString uploadInQueue = QStringLiteral("Upload in queue");
inline const QString clickToRetry = QStringLiteral("Click to retry");
inline const QString copyUrl = QStringLiteral("Copy URL");
inline const QString copyDirectUrl = QStringLiteral("Copy Direct URL");
inline const QString accessRestrictedUrl = QStringLiteral("Access-restricted URL");
// Differs from accessRestrictedUrl in its verb and in the case of its first word; the two are
// separate entries, not one text reused.
inline const QString copyAccessRestrictedUrl = QStringLiteral("Copy access-restricted URL");
inline const QString openTracking = QStringLiteral("Open Tracking");
inline const QString createNewAccessRestrictedUrl = QStringLiteral("Create new access-restricted URL");
inline const QString createAccessRestrictedUrl = QStringLiteral("Create access-restricted URL");
inline const QString shareUrl = QStringLiteral("Share URL");
inline const QString shareByEmail = QStringLiteral("Email");
inline const QString deleteFromServer = QStringLiteral("Delete from Server");
// One of two copy confirmations; urlHasBeenCopied below is a separate, longer wording, so changing
// one leaves the other as it is.
inline const QString urlCopiedToClipboard = QStringLiteral("URL copied to clipboard!");
inline const QString success = QStringLiteral("Success");
inline const QString urlHasBeenCopied = QStringLiteral("URL has been copied to clipboard!");
inline const QString directUrlHasBeenCopied = QStringLiteral("Direct URL has been copied to clipboard!");
inline const QString accessRestrictedUrlCopied = QStringLiteral("Access-restricted URL copied to clipboard!");
// This text and featureNeedsNewerVersion name the same version number, and both must be edited
// together if it changes.
inline const QString directUrlNeedsNewerVersion =
    QStringLiteral("Copy Direct URL is only available for uploads made with Ferrywing 3.7 or later.");
inline const QString featureNeedsNewerVersion =
    QStringLiteral("This feature is only available for uploads made with Ferrywing 3.7 or later.");
// The user is told that access-restricted links cannot be made yet; deleteNotBuiltYet below does
// the same for deleting from the server.
inline const QString accessRestrictedNotBuiltYet =
    QStringLiteral("Access-restricted links are not available in this version yet.");
inline const QString deleteNotBuiltYet = QStringLiteral("Deleting from the server is not available in this version yet.");
inline const QString deleteFileFromServer = QStringLiteral("Delete file from server?");
// %1 is the remote path about to be deleted, set off by blank lines. The technical note tells the
// user which commands the program runs on a server, so it has to be kept in step with the upload
// and delete code.
inline const QString deleteFileFromServerInfo = QStringLiteral(
    "Ferrywing attempts to delete the shared file from your server. However, it cannot be guaranteed that Ferrywing "
    "will be able to delete the file from the server, e.g. due to UNIX permission issues. The following path is "
    "trying to be deleted if you continue: \n\n%1\n\n(Technical information: Ferrywing uses 'libssh2 sftp unlink' "
    "to delete files and runs no command to delete them. The only commands Ferrywing runs on your server are "
    "'scp -t', which sends a file by SCP (the connection test, and uploads to a server without SFTP), and for those "
    "uploads 'test', 'true', 'mv -f' and 'rm -f' on the uploaded file's name and its temporary name.)");
// Differs from the deleteFromServer entry only in the case of "server"; the two are kept as
// separate texts.
inline const QString deleteFromServerButton = QStringLiteral("Delete from server");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString uploadHistory = QStringLiteral("Upload History");
inline const QString loading = QStringLiteral("Loading...");
// %1 is filled in by the caller; this text adds nothing around it, not even "ago".
inline const QString uploadedAgo = QStringLiteral("Uploaded %1");
inline const QString stats = QStringLiteral("Stats");
// %1 is the download count and, on the next entry, the traffic amount, each as the caller formats
// it.
inline const QString downloadsCount = QStringLiteral("Downloads: %1");
inline const QString trafficAmount = QStringLiteral("Traffic: %1");
inline const QString statsError = QStringLiteral("Error while loading stats.");
// For counts other than one; oneUpload covers the singular, since this pattern would give "1
// uploads".
inline const QString uploadsCount = QStringLiteral("%1 uploads");
inline const QString oneUpload = QStringLiteral("1 upload");
inline const QString search = QStringLiteral("Search");
inline const QString clearHistory = QStringLiteral("Clear History");
inline const QString fileUploadInProgress = QStringLiteral("A file upload is in progress");
inline const QString waitBeforeClearing = QStringLiteral(
    "Please wait until all files have been successfully uploaded before you clear the history.");
inline const QString historyDeleted = QStringLiteral("The upload history has been successfully deleted.");
// The local-only wording next to historyDeleted; syncHistoryKept explains what that deletion
// leaves untouched.
inline const QString localHistoryDeleted = QStringLiteral("The local upload history has been successfully deleted.");
inline const QString syncHistoryKept = QStringLiteral(
    "Please note that this has not affected the history that has been synchronized with Ferrywing Sync. To delete "
    "your Ferrywing Sync data, log in to Ferrywing Sync and use the 'Delete all data' function provided in the web "
    "interface.");
inline const QString close = QStringLiteral("Close");
inline const QString goToSync = QStringLiteral("Go to Ferrywing Sync");
inline const QString copy = QStringLiteral("Copy");
inline const QString remove = QStringLiteral("Remove");
inline const QString abort = QStringLiteral("Abort");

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
