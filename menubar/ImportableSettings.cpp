/*
 * Builds the lists of setting keys that an import of earlier preferences may take, split by the
 * store each setting is kept in. A helper template appends each given setting's key to the plain
 * or the encrypted list, going by that setting's declared store. all() first fills the plain list
 * with the shortcut command names. It then passes each subsystem's user-made settings through that
 * helper.
 */
#include "menubar/ImportableSettings.h"

#include "capture/CaptureSettings.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/sync/SyncSettings.h"
#include "menubar/MenubarSettings.h"
#include "settings/panes/PaneSettings.h"
#include "upload/UploadSettings.h"

namespace {

// Each setting goes to the list of the store it is declared in.
template <typename... T>
void take(PreferencesImport::Settings &settings, const Setting<T> &...taken)
{
    (((taken.store == SettingStore::plain ? settings.plain : settings.encrypted) << taken.key), ...);
}

}

// Left out on purpose: run-time flags ("isUploading", "queue", "aborted", ...), first-run markers, the settings
// secret, the endpoint's key, sync bookmarks and service addresses, and the devices last used on this machine.
PreferencesImport::Settings ImportableSettings::all()
{
    // The shortcut command names go in by assignment and every take() call after it only appends,
    // so this has to stay the first write to the plain list.
    PreferencesImport::Settings settings;
    settings.plain = CoreStrings::Shortcut::commands;
    // take() routes each setting by its own store field, so moving a setting between stores needs
    // no change here.
    take(settings, CoreSettings::connections, CoreSettings::activeConnection, CoreSettings::notifications,
         CoreSettings::alwaysIgnoreAltWhenDragging);
    take(settings, UploadSettings::alwaysAskForConnection, UploadSettings::markdown, UploadSettings::shortener,
         UploadSettings::shortenerCustom, UploadSettings::shortenerFerwy, UploadSettings::shortenerEndpoint,
         UploadSettings::shortenerParameter, UploadSettings::shortenerMethod, UploadSettings::copyBeforeComplete,
         UploadSettings::randomizeFilenames, UploadSettings::randomizeFilenamesLength, UploadSettings::landingPage,
         UploadSettings::landingPageDefaultDesign, UploadSettings::legacyScreenshotRemove,
         UploadSettings::appendFilehash);
    take(settings, PaneSettings::filenames, PaneSettings::monochrome, PaneSettings::disableHelp, PaneSettings::zone,
         PaneSettings::zoneSize, PaneSettings::zonePosition);
    take(settings, MenubarSettings::suppressDeletionAlert);
    take(settings, CaptureSettings::screenshotFormat, CaptureSettings::screenshotDownscale,
         CaptureSettings::annotateApp, CaptureSettings::annotateDesktopEntry, CaptureSettings::legacyScreenshotEnabled,
         CaptureSettings::legacyScreenshotDirectory, CaptureSettings::plaintextNotes,
         CaptureSettings::screenRecordingDefaults, CaptureSettings::showMouseClicks);
    take(settings, SyncSettings::syncInterval, SyncSettings::isPreviewImagesSynced, SyncSettings::isLandingPageSynced);
    return settings;
}
