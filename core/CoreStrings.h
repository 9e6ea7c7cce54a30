#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Names the core owns: notification names, plain run-time keys, record fields and stored file names. The settings
// are in core/CoreSettings.h.
namespace CoreStrings {

// Notifications
inline const QString uploadStart = QStringLiteral("uploadStart");
inline const QString uploadEnd = QStringLiteral("uploadEnd");
inline const QString uploadEndDone = QStringLiteral("uploadEndDone");
inline const QString uploadQueue = QStringLiteral("uploadQueue");
inline const QString updateQueue = QStringLiteral("updateQueue");
inline const QString uploadClipboard = QStringLiteral("uploadClipboard");
inline const QString updateMenuBarIcon = QStringLiteral("updateMenuBarIcon");
inline const QString updateMenuBarIconWithPercentage = QStringLiteral("updateMenuBarIconWithPercentage");
inline const QString updateMenuBarIconWithCachedPercentage = QStringLiteral("updateMenuBarIconWithCachedPercentage");
inline const QString setStatusMenubarIcon = QStringLiteral("setStatusMenubarIcon");
inline const QString setStatus = QStringLiteral("setStatus");
inline const QString reloadPopover = QStringLiteral("reloadPopover");
inline const QString reloadHistory = QStringLiteral("reloadHistory");
inline const QString reloadSettings = QStringLiteral("reloadSettings");
inline const QString reloadConnectionsTable = QStringLiteral("ReloadConnectionsTable");
inline const QString closePopover = QStringLiteral("closePopover");
inline const QString abortUpload = QStringLiteral("abortUpload");
inline const QString doSync = QStringLiteral("doSync");
inline const QString showLandingPageEditor = QStringLiteral("showLandingPageEditor");
inline const QString createNewCloudConnection = QStringLiteral("createNewCloudConnection");

// Notification payload keys
inline const QString iconName = QStringLiteral("iconName");
inline const QString percentage = QStringLiteral("percentage");
inline const QString text = QStringLiteral("text");

// Connection record fields
inline const QString key = QStringLiteral("key");
inline const QString name = QStringLiteral("name");
inline const QString created = QStringLiteral("created");
inline const QString uploadMethod = QStringLiteral("uploadMethod");

// UploadRecord fields the history store copies out
inline const QString date = QStringLiteral("date");
inline const QString identifier = QStringLiteral("identifier");
inline const QString originalFilename = QStringLiteral("originalFilename");

// UploadRecord fields the history item reads to delete an upload from its server
inline const QString connection = QStringLiteral("connection");
inline const QString hasBeenSynced = QStringLiteral("hasBeenSynced");
inline const QString uploadType = QStringLiteral("uploadType");
inline const QString hasAlreadyBeenDeleted = QStringLiteral("hasAlreadyBeenDeleted");
inline const QString uploadedTo = QStringLiteral("uploadedTo");
inline const QString landingPageFolder = QStringLiteral("landingPageFolder");

// Files in the application-support folder
inline const QString historyStoreFile = QStringLiteral("History.sqlite");
inline const QString historyBackupFile = QStringLiteral("history-backup.plist");
inline const QString legacyLandingPageFile = QStringLiteral("Ferrywing-LandingPage.html");

// The import of the previous major version's preferences: its file, the open panel and the alerts
namespace Ferrywing3 {
inline const QString preferencesFile = QStringLiteral("net.quorvo.Ferrywing.plist");
// Where a user who copied the Mac's Library folder into the home finds it
inline const QString preferencesFolder = QStringLiteral("Library/Preferences");
inline const QString preferencesExtension = QStringLiteral("plist");
inline const QString panelTitle = QStringLiteral("Import Ferrywing 3 Preferences");
inline const QString panelMessage = QStringLiteral("Please select \"net.quorvo.Ferrywing.plist\" and continue...");
inline const QString unreadable = QStringLiteral("Unable to read Ferrywing preferences file. Please contact support.");
inline const QString wrongFile = QStringLiteral("This is not a Ferrywing 3 preferences file");
inline const QString wrongFileDetail = QStringLiteral(
    "Please select the file named \"net.quorvo.Ferrywing.plist\" to import your Ferrywing for Mac 3 preferences.");
inline const QString imported =
    QStringLiteral("Your Ferrywing for Mac 3 connections and preferences have been successfully imported!");
inline const QString importedDetail =
    QStringLiteral("Please note that public and private key files for SCP connections need to be set up again. The "
                   "access authorization to those files cannot be transferred to Ferrywing for Linux.");
}

// The product's web pages
inline const QString productWebSite = QStringLiteral("https://ferrywing.quorvo.net");
inline const QString supportSite = productWebSite + QStringLiteral("/support/");

// The running program answers under this name to every later start, the login helper's included
inline const QString singleInstanceName = QStringLiteral("net.quorvo.Ferrywing");
// The login helper program's identifier; its autostart entry is named after it
inline const QString loginHelperIdentifier = QStringLiteral("net.quorvo.Ferrywing4Helper");
// How the desktop's start-up settings show that entry; the icon is the one the menu entry names
inline const QString loginItemTitle = QStringLiteral("Ferrywing");
inline const QString loginItemComment = QStringLiteral("Starts Ferrywing when you log in");
inline const QString applicationIcon = QStringLiteral("ferrywing");

// Files opened with the application
inline const QString landingPageExtension = QStringLiteral("ferrywinglandingpage");

// The commands with a global shortcut; each one's is the plain setting CoreSettings::shortcut(command)
namespace Shortcut {
inline const QString pasteboardUpload = QStringLiteral("pasteboardUploadShortcut");
inline const QString screenRecording = QStringLiteral("screenRecordingShortcut");
inline const QString composeNote = QStringLiteral("composeNoteShortcut");
inline const QString captureSelection = QStringLiteral("captureSelectionShortcut");
inline const QString captureAnnotate = QStringLiteral("captureAnnotateShortcut");
inline const QString captureScreen = QStringLiteral("captureScreenShortcut");
inline const QString captureAndroid = QStringLiteral("captureAndroidShortcut");
inline const QString captureiOS = QStringLiteral("captureiOSShortcut");
// The commands' settings keys, in the order they are bound; also the names `ferrywing --command` takes, checked
// before anything else is loaded.
inline const QStringList commands{pasteboardUpload, screenRecording,  composeNote,    captureSelection,
                                  captureAnnotate,  captureScreen,    captureAndroid, captureiOS};
// What each command does, as the desktop lists it with its keyboard shortcuts
inline const QHash<QString, QString> descriptions{
    {pasteboardUpload, QStringLiteral("Ferrywing: Upload from Clipboard")},
    {screenRecording, QStringLiteral("Ferrywing: Start Screen Recording")},
    {composeNote, QStringLiteral("Ferrywing: Compose Note")},
    {captureSelection, QStringLiteral("Ferrywing: Capture Screen Shot selection")},
    {captureAnnotate, QStringLiteral("Ferrywing: Capture Screen Shot and annotate")},
    {captureScreen, QStringLiteral("Ferrywing: Capture Screen Shot")},
    {captureAndroid, QStringLiteral("Ferrywing: Capture Android Screen Shot")},
    {captureiOS, QStringLiteral("Ferrywing: Capture iOS Screen Shot")},
};
// A connection's shortcut as the desktop lists it; %1 is the connection's name
inline const QString connectionDescription = QStringLiteral("Ferrywing: Make %1 the active connection");
}

}
