/*
 * Holds the visible texts, window and toolbar identifiers, resource paths and help-page paths of
 * the settings interface, grouped in nested namespaces by pane or purpose. Apart from one
 * reference, each is an inline const QString built from a QStringLiteral, so every file that
 * includes the header shares one object per name. Texts holding %1, %2 or %3 are templates that
 * the caller fills with QString::arg, as ShortcutRecorder does with shortcutTaken and
 * ConnectionExchange with replaceTitle. The others are shown, logged or compared as they stand.
 * The header keeps no state and runs nothing beyond building these constants.
 */
#pragma once

#include "core/connections/ConnectionFields.h"

#include <QString>

// Names and texts of the settings interface: alert texts, notifications, window and editor texts. The connection
// record's fields and types are in core/connections/ConnectionFields.h, its keychain items in core/connections/ConnectionKeychain.h.
namespace SettingsStrings {

// A reference, not a copy, so the settings interface and the connection fields read one string
// defined once in ConnectionFields, and a change there shows here too.
inline const QString &newConnectionName = ConnectionFields::newConnectionName;

// Alerts of keychain failures
namespace Text {
// These three are whole sentences with no placeholder. Calling arg on one leaves the text
// unchanged, and Qt warns about the missing argument.
inline const QString keychainWriteFailed = QStringLiteral("Unable to store the connection's secret in the keyring.");
inline const QString keychainDeleteFailed =
    QStringLiteral("Unable to remove the connection's secrets from the keyring.");
inline const QString keychainReadFailed = QStringLiteral("Unable to read the connection's secret from the keyring.");
}

// Notifications inside the settings interface
namespace Notification {
// Each of the three values repeats its constant's name letter for letter, which sets them apart
// from the shown texts elsewhere in this header.
inline const QString openSheetAfterCreatedConnection = QStringLiteral("openSheetAfterCreatedConnection");
inline const QString closeLandingPagePreviewPopover = QStringLiteral("closeLandingPagePreviewPopover");
inline const QString connection = QStringLiteral("connection");
}

// The general pane; its settings are in settings/panes/PaneSettings.h
namespace General {
// This is a relative path with no scheme, host or leading slash. LandingPage::themesPage and
// generatorPage begin and end with a slash instead, so code joining these to a base must allow for
// both forms.
inline const QString cliHelpPage = QStringLiteral("hc/en-us/articles/command-line-tool");
// ShortcutRecorder::refusalOf returns this when QVShortcut::isAllowed fails for a recording.
// finishRecording then shows it as a tool tip under the field and restores the earlier shortcut.
inline const QString shortcutRefused =
    QStringLiteral("A shortcut needs Ctrl, Alt or Super, unless it is a function key.");
// %1 is what the shortcut runs already, as the desktop lists it
inline const QString shortcutTaken = QStringLiteral("This shortcut is already in use: %1.");
// ShortcutRecorder::showMeansOfCommand sets this as the tool tip when HotKeys is not available and
// GnomeShortcutOffer::applies is false. %1 is the recorder's settings key, so a key X puts the
// command on its own line after the line break, ending in "--command X".
inline const QString shortcutsNeedDesktop =
    QStringLiteral("This desktop lets no program take keys for itself. To use this shortcut everywhere, add it in "
                   "the desktop's keyboard settings with the command:\nferrywing --command %1");
// This is chosen over shortcutsNeedDesktop when GnomeShortcutOffer::applies() is true. It is
// filled the same way with the settings key, and it is cleared again once HotKeys reports it is
// available.
inline const QString shortcutsThroughGnome =
    QStringLiteral("GNOME lets no program take keys for itself. A shortcut recorded here can be added to GNOME's "
                   "keyboard shortcuts, where it runs the command:\nferrywing --command %1");
// Offered after a recording on GNOME: the shortcut, then the command GNOME is to run
inline const QString addToGnomeQuestion = QStringLiteral("Add %1 to GNOME's keyboard shortcuts?");
// %1 stands alone between line breaks, followed by a blank line before the closing sentence, so
// one arg call with the command text fills it.
inline const QString addToGnomeInformation =
    QStringLiteral("GNOME lets no program take keys for itself. Ferrywing can add the shortcut to the custom "
                   "shortcuts of GNOME's keyboard settings, where it runs:\n%1\n\nClearing the shortcut here "
                   "removes it there again.");
inline const QString addToGnome = QStringLiteral("Add to GNOME");
// This has the same text as LandingPage::cancel and Editor::cancel, but each is a separate object,
// so changing one leaves the other two as they are.
inline const QString cancel = QStringLiteral("Cancel");
inline const QString addToGnomeFailed =
    QStringLiteral("The shortcut could not be added to GNOME's keyboard shortcuts: their settings could not be "
                   "written.");
}

// The command-line tool of the general pane
namespace Cli {
inline const QString install = QStringLiteral("Install CLI");
inline const QString uninstall = QStringLiteral("Uninstall CLI");
// There are two placeholders with blank lines between them. Filling both with one arg(a, b) call
// keeps a "%2" inside the first text from being replaced by the second value, which chained arg
// calls would do.
inline const QString uninstallFailed = QStringLiteral("Failed to uninstall the Ferrywing CLI at\n\n%1\n\n%2");
inline const QString uninstalled = QStringLiteral("The Ferrywing CLI has been successfully uninstalled.");
inline const QString notOurScript = QStringLiteral("The file there is not the Ferrywing CLI, so it was left in place.");
// This is a log line with two placeholders, filled best with a single two-argument arg call for
// the same reason as uninstallFailed.
inline const QString createFailedLog = QStringLiteral("Error while creating %1: %2");
inline const QString createFailed = QStringLiteral("Failed to create directory %1");
inline const QString installFailed = QStringLiteral("Failed to install the Ferrywing CLI");
// There are three placeholders: %1 inside the sentence, then %2 and %3 each after a blank line.
inline const QString installFailedDetail =
    QStringLiteral("Please make sure %1 does exist and is writable for the current user.\n\n%2\n\n%3");
inline const QString installed = QStringLiteral("The Ferrywing CLI has been successfully installed.");
inline const QString installedDetail =
    QStringLiteral("The CLI is available at %1. Make sure this directory is in your PATH environment variable.");
// %1 is the folder that is not yet in PATH. The sentence assumes the install itself succeeded.
inline const QString notInPathYet =
    QStringLiteral("%1 is not in the PATH of this session yet; most systems add it at your next login. Until then, "
                   "start the CLI by its full path.");
inline const QString systemFolderLocked = QStringLiteral("Ferrywing cannot write to %1");
// %1 names the folder offered in place of the one systemFolderLocked reports.
inline const QString userFolderOffer =
    QStringLiteral("Only the system's administrator may install programs there. Install the Ferrywing CLI for you "
                   "alone, in %1? Make sure that folder is in your PATH environment variable.");
}

// The landing-page pane; its two settings are the upload engine's keys
namespace LandingPage {
// A bare file name with no folder part.
inline const QString documentsCopy = QStringLiteral("Ferrywing-LandingPage.html");
// The ":/" prefix makes Qt read this from the resources compiled into the program, not from disk,
// so the image must be listed in a resource collection under this path.
inline const QString sampleImage = QStringLiteral(":/settings/landingPageDesign.png");
// This size and the two texts after it are fixed sample values. They are not measured from the
// sample image.
inline const QString sampleFileSize = QStringLiteral("175 KB");
inline const QString sampleFileName = QStringLiteral("Screenshot.png");
inline const QString sampleFileType = QStringLiteral("public.png");
inline const QString samplePreview =
    QStringLiteral("<div class=\"imagePreview\"><img src=\"file://%1\" alt=\"Preview\" class=\"img-thumbnail\" /></div>");
// This and generatorPage start and end with a slash, unlike helpPage, which has neither.
inline const QString themesPage = QStringLiteral("/landing-pages/themes/");
inline const QString helpPage = QStringLiteral("hc/en-us/articles/landing-pages");
inline const QString generatorPage = QStringLiteral("/cloud/landing-page-generator/");
inline const QString editorTitle = QStringLiteral("Custom landing page");
inline const QString previewTitle = QStringLiteral("Landing page preview");
inline const QString saveAndClose = QStringLiteral("Save & close");
inline const QString cancel = QStringLiteral("Cancel");
// Has no placeholder, so any reason for the failure has to be shown beside it.
inline const QString editorFailed = QStringLiteral("The landing page editor could not be opened.");
}

// The preferences window: window titles by pane and the toolbar items' identifiers
namespace Window {
// Window titles by pane. Each is used as plain text, with no placeholder.
inline const QString preferences = QStringLiteral("Preferences");
inline const QString connection = QStringLiteral("Connection");
inline const QString uploads = QStringLiteral("Uploads");
inline const QString screenshots = QStringLiteral("Screenshots");
inline const QString landingPage = QStringLiteral("Landing page");
inline const QString sync = QStringLiteral("Sync");
inline const QString mirror = QStringLiteral("Mirror");
inline const QString about = QStringLiteral("About");
// Toolbar item identifiers. Connections shares its text with no title, but Settings differs from
// the Preferences title.
inline const QString settingsItem = QStringLiteral("Settings");
inline const QString connectionsItem = QStringLiteral("Connections");
inline const QString connectionHelpPage = QStringLiteral("hc/en-us/sections/200393451-Setting-up-a-connection");
}

// Texts of the connections list and the connection editor
namespace Editor {
inline const QString noMoreConnections = QStringLiteral("No more connections available.");
// %1 is filled with the name of the connection chosen for deletion.
inline const QString confirmDelete = QStringLiteral("Are you sure you want to delete the selected connection (%1)?");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString deleteButton = QStringLiteral("Delete");
// This is a pair with activePromoted, which explains what follows the deletion.
inline const QString activeDeleted = QStringLiteral("You deleted the currently active connection.");
inline const QString activePromoted = QStringLiteral(
    "Ferrywing automatically promoted the first connection in your list to the currently active connection.");
// This title pairs with providerLockedMessage, and defaultLocked with defaultLockedMessage. The
// two messages differ only in their last words.
inline const QString providerLocked = QStringLiteral("Unable to change provider right now");
inline const QString providerLockedMessage =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you "
                   "try to change the provider.");
inline const QString defaultLocked = QStringLiteral("Unable to change default connection right now");
inline const QString defaultLockedMessage =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you "
                   "try to change the default connection.");
inline const QString noConnectionYet = QStringLiteral("No connection available yet.");
inline const QString startingTest = QStringLiteral("Starting test, please wait...");
// These titles end in two dots exactly as written, and no code here adds a third.
inline const QString publicKeyTitle = QStringLiteral("Public key..");
inline const QString privateKeyTitle = QStringLiteral("Private key..");
inline const QString selectPrivateKey = QStringLiteral("Select Private Key");
inline const QString selectPublicKey = QStringLiteral("Select Public Key");
inline const QString selectPrivateKeyMessage =
    QStringLiteral("Select the private key file you want to use for this connection");
inline const QString selectPublicKeyMessage =
    QStringLiteral("Select the public key file you want to use for this connection");
inline const QString privateKeyUnreadable = QStringLiteral("Unable to access private key.");
inline const QString publicKeyUnreadable = QStringLiteral("Unable to access public key.");
// There are two placeholders. A single arg(a, b) call keeps a "%2" in the first value from being
// filled by the second.
inline const QString privateKeyError = QStringLiteral("Private Key Bookmark Error: %1, %2");
inline const QString publicKeyError = QStringLiteral("Public Key Bookmark Error: %1, %2");
// The same text as Screenshots::chosenFolderLog, kept as a separate object.
inline const QString chosenKeyLog = QStringLiteral("URL: %1");
// Shown while the keyring is being waited for, and it asks the user to enter any password prompt
// there.
inline const QString waitingForKeyring =
    QStringLiteral("Waiting for the keyring. If it asks for its password, enter it there to go on.");
}

// Export and import of a connection
namespace Exchange {
// This has no leading dot. ConnectionExchange::suggestedExportPath joins it to the record key with
// one dot, so key K gives "K." followed by this text, in Documents or the home folder.
inline const QString extension = QStringLiteral("ferrywingconnection");
inline const QString exportTitle = QStringLiteral("Export Connection");
inline const QString exportMessage =
    QStringLiteral("Enter a passphrase to protect the exported connection. You need it again to import the file.");
inline const QString exportButton = QStringLiteral("Export");
inline const QString importTitle = QStringLiteral("Import Connection");
// The message spells out the extension with its dot in the text itself, so changing extension
// needs the same change here.
inline const QString importMessage =
    QStringLiteral("Select the .ferrywingconnection file you want to import in the next step");
inline const QString importPassphraseMessage =
    QStringLiteral("Enter the passphrase the connection was exported with.");
inline const QString importButton = QStringLiteral("Import");
// Has no placeholder and names no field, so it reads the same whichever passphrase prompt shows
// it.
inline const QString noPassphrase = QStringLiteral("You have to enter an encryption key");
inline const QString exported = QStringLiteral("The connection has been exported");
inline const QString exportedMessage =
    QStringLiteral("Copy the selected file to another computer (e.g. by emailing it to yourself) to "
                   "import the connection.");
// ConnectionExport::keyNote chooses this whenever the exported dictionary holds a private key
// text. That choice wins over keyPathInFile.
inline const QString privateKeyInFile =
    QStringLiteral("The file holds the connection's private SSH key, protected only by the passphrase you just chose: "
                   "whoever has the file and the passphrase can sign in to the server with it. Keep the file as safe "
                   "as the key itself, and send the passphrase another way.");
// keyNote chooses this only when there is no private key text but a keyPath. %1 is that path as
// stored in the dictionary.
inline const QString keyPathInFile =
    QStringLiteral("The file does not hold the private SSH key typed into \"Private key path\", only its path "
                   "(%1): the imported connection looks for the key there.");
// The folder of the application-support folder that holds the key files imported connections sign in with
inline const QString keyFolder = QStringLiteral("keys");
// %1 is the reason the folder could not be made.
inline const QString keyFolderFailed = QStringLiteral("The folder for the connection's SSH key could not be made: %1");
inline const QString exportFailed = QStringLiteral("The connection could not be exported.");
// ConnectionExchange shows this, with no detail, when the file cannot be opened or decoded, or
// when it decodes to an empty dictionary.
inline const QString importFailed =
    QStringLiteral("The connection could not be imported. Please make sure the passphrase is correct and contact the "
                   "support if the problem persists.");
// ConnectionExchange::refuseImport uses this as the alert title and puts the specific reason, such
// as a field type error or tooLarge, as its text.
inline const QString importRefused = QStringLiteral("The connection could not be imported.");
// %1 is ConnectionExportFile::largestFile divided by 1024, using integer division, so a limit of
// 65536 bytes shows as 64 and one of 65000 also shows as 63.
inline const QString tooLarge = QStringLiteral("The file is too large: connection files hold at most %1 KB.");
// Shown when the file's version is below ConnectionExport::version. A file without any version
// reads as 0 there.
inline const QString olderVersion =
    QStringLiteral("This connection has been exported with an older version of Ferrywing for Mac and is not "
                   "compatible with this version of Ferrywing for Linux.");
// %1 is the stored connection's name, not the imported one's. Its buttons are replaceButton, at
// answer 0, and Editor::cancel.
inline const QString replaceTitle = QStringLiteral("A connection with the same key exists already (%1).");
inline const QString replaceMessage =
    QStringLiteral("Importing the file replaces it entirely, with its name, settings and shortcut.");
inline const QString replaceButton = QStringLiteral("Replace");
// Log texts with one placeholder each. exceptionLog carries a decode error or a refusal reason.
inline const QString attemptLog = QStringLiteral("Attempting to import connection from %1");
inline const QString exceptionLog = QStringLiteral("Exception: %1");
}

// The uploads pane; the settings it writes are in upload/UploadSettings.h and settings/panes/PaneSettings.h
namespace Uploads {
// Wraps one value in parentheses, so 42 gives "(42)".
inline const QString lengthFormat = QStringLiteral("(%1)");
// These two tool tips have no placeholder and describe the custom URL shortener's fields.
inline const QString parameterToolTip =
    QStringLiteral("Name of the parameter that is used to submit the original (long) URL");
inline const QString endpointToolTip = QStringLiteral("URL to the API endpoint of your custom URL shortener");
// This and the other two help paths here are relative, with no leading slash, like
// General::cliHelpPage.
inline const QString zoneHelpPage = QStringLiteral("hc/en-us/articles/ferrywing-zone");
inline const QString hashHelpPage = QStringLiteral("hc/en-us/articles/file-hash");
inline const QString userGuidePage = QStringLiteral("hc/en-us/articles/uploads");
}

// The screenshot and mirroring panes; their settings keys are the capture's, in capture/CaptureSettings.h
namespace Screenshots {
inline const QString builtInEditor = QStringLiteral("Ferrywing");
// Has no placeholder and is complete as it stands.
inline const QString pathMissing =
    QStringLiteral("The path has to be specified in order to upload screenshots automatically.");
inline const QString noFolder = QStringLiteral("No folder chosen");
inline const QString unableToAccess = QStringLiteral("Unable to access directory.");
// %1 is the watched folder. noFolder is the text when none is chosen.
inline const QString watchedFolder = QStringLiteral("Uploads new screenshots saved in %1");
// The same text as Editor::chosenKeyLog, kept as a separate object.
inline const QString chosenFolderLog = QStringLiteral("URL: %1");
inline const QString mirroringHelpPage = QStringLiteral("hc/en-us/articles/device-mirroring");
}

// Tool tips of the SSH key buttons and of what is not built yet
namespace ToolTip {
// Both texts end in "Optional." because either key field may stay empty.
inline const QString publicKey = QStringLiteral("Select the path to your local public key file. Optional.");
inline const QString privateKey = QStringLiteral("Select the path to your local private key file. Optional.");
// Controls of features that are not built yet
inline const QString cannotUploadYet = QStringLiteral("Ferrywing for Linux cannot upload to %1 yet.");
inline const QString paneNotBuiltYet = QStringLiteral("The %1 settings are not available in Ferrywing for Linux yet.");
}

// Accessibility labels of the preference panes
namespace Accessible {
// These are accessible names for assistive technology, set with setAccessibleName as
// ShortcutRecorder does with its accessibleName argument. installCli has the same text as
// Cli::install, but it is a separate object.
inline const QString launchAtLogin = QStringLiteral("Launch at Login");
inline const QString notifications = QStringLiteral("Enable desktop notifications");
inline const QString pasteboardUploadShortcut = QStringLiteral("Upload from Clipboard shortcut");
inline const QString screenRecordingShortcut = QStringLiteral("Start Screen Recording shortcut");
inline const QString composeNoteShortcut = QStringLiteral("Compose Note shortcut");
inline const QString installCli = QStringLiteral("Install CLI");
inline const QString landingPageSwitch = QStringLiteral("Enable landing pages");
inline const QString landingPageDesign = QStringLiteral("Choose between default and custom landing page");
inline const QString deleteConnectionButton = QStringLiteral("Delete selected connection");
inline const QString createConnectionMenu = QStringLiteral("Create new connection");
inline const QString markdownSwitch = QStringLiteral("Enable markdown conversion to HTML");
inline const QString randomizeSelect = QStringLiteral("Randomize file names preferences");
inline const QString urlShortener = QStringLiteral("URL shortener preferences");
inline const QString copyBeforeComplete = QStringLiteral("Copy URL to clipboard before upload finishes");
inline const QString askForConnection = QStringLiteral("Ask for connection to use before every upload");
inline const QString zoneSwitch = QStringLiteral("Enable Ferrywing Zone");
inline const QString zoneSize = QStringLiteral("Select Zone Size");
inline const QString zonePosition = QStringLiteral("Select Zone Position");
inline const QString captureScreen = QStringLiteral("Capture Screen Shot shortcut");
inline const QString captureSelection = QStringLiteral("Capture Screen Shot selection shortcut");
inline const QString captureAnnotate = QStringLiteral("Capture Screen Shot and annotate shortcut");
inline const QString downscale = QStringLiteral("Downscale retina screenshots");
inline const QString format = QStringLiteral("Change Screenshot Image Format");
}

}
