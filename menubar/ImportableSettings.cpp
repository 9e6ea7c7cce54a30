#include "menubar/ImportableSettings.h"

#include "capture/CaptureStrings.h"
#include "capture/ScreenRecording/RecordingStrings.h"
#include "core/CoreStrings.h"
#include "core/sync/SyncStrings.h"
#include "menubar/MenubarStrings.h"
#include "settings/SettingsStrings.h"
#include "upload/UploadStrings.h"

// Left out on purpose: run-time flags ("isUploading", "queue", "aborted", ...), first-run markers, the settings
// secret, the endpoint's key, sync bookmarks and service addresses, and the devices last used on this machine.
PreferencesImport::Settings ImportableSettings::all()
{
    PreferencesImport::Settings settings;
    settings.plain = CoreStrings::Shortcut::commands;
    settings.plain << CoreStrings::alwaysIgnoreAltWhenDragging << UploadStrings::appendFilehash
                   << MenubarStrings::suppressDeletionAlert << SettingsStrings::General::disableHelp
                   << SettingsStrings::Uploads::zone << SettingsStrings::Uploads::zoneSize
                   << SettingsStrings::Uploads::zonePosition << CaptureStrings::plaintextNotes
                   << RecordingStrings::screenRecordingDefaults << RecordingStrings::showMouseClicks
                   << SyncStrings::isPreviewImagesSynced << SyncStrings::isLandingPageSynced;
    settings.encrypted = {CoreStrings::connections,
                          CoreStrings::activeConnection,
                          UploadStrings::alwaysAskForConnection,
                          UploadStrings::markdown,
                          UploadStrings::shortener,
                          UploadStrings::shortenerCustom,
                          UploadStrings::shortenerFerwy,
                          UploadStrings::shortenerEndpoint,
                          UploadStrings::shortenerParameter,
                          UploadStrings::shortenerMethod,
                          UploadStrings::copyBeforeComplete,
                          UploadStrings::randomizeFilenames,
                          UploadStrings::randomizeFilenamesLength,
                          UploadStrings::notifications,
                          UploadStrings::landingPage,
                          UploadStrings::landingPageDefaultDesign,
                          UploadStrings::legacyScreenshotRemove,
                          SettingsStrings::General::filenames,
                          SettingsStrings::General::monochrome,
                          CaptureStrings::screenshotFormat,
                          CaptureStrings::screenshotDownscale,
                          CaptureStrings::annotateApp,
                          CaptureStrings::annotateDesktopEntry,
                          CaptureStrings::legacyScreenshotEnabled,
                          CaptureStrings::legacyScreenshotDirectory,
                          SyncStrings::syncInterval};
    return settings;
}
