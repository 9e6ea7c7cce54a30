#pragma once

#include "core/Setting.h"

#include <QByteArray>
#include <QVariantMap>

// The settings of screenshots, notes, screen recordings and device screenshots. Encrypted unless marked plain;
// an unset or unreadable setting reads as the default given here.
namespace CaptureSettings {

// 0 PNG, 1 JPG
inline const Setting<qint64> screenshotFormat{.key = QStringLiteral("screenshot_format"), .range = {0, 1}};
inline const Setting<bool> screenshotDownscale{.key = QStringLiteral("screenshot_downscale")};
// 0 the built-in editor, 1 to 4 an outside application; any other value is refused with an alert
inline const Setting<qint64> annotateApp{.key = QStringLiteral("annotate_app")};
// With "annotate_app" 1: the desktop entry of the application chosen among those that open images
inline const Setting<QString> annotateDesktopEntry{.key = QStringLiteral("annotate_desktopEntry")};
// The one-time hint of each outside annotation application has been shown
inline const Setting<bool> previewHintShown{.key = QStringLiteral("imageAnnotationInfomationSuppression_Preview_new")};
inline const Setting<bool> skitchHintShown{.key = QStringLiteral("imageAnnotationInfomationSuppression_Skitch_new")};
inline const Setting<bool> napkinHintShown{.key = QStringLiteral("imageAnnotationInfomationSuppression_Napkin_new")};
inline const Setting<bool> annotateHintShown{
    .key = QStringLiteral("imageAnnotationInfomationSuppression_Annotate_new")};

// The screenshot-folder watch and its folder (the path as UTF-8 data)
inline const Setting<bool> legacyScreenshotEnabled{.key = QStringLiteral("legacyScreenshot_enabled")};
inline const Setting<QByteArray> legacyScreenshotDirectory{.key = QStringLiteral("legacyScreenshot_directory")};

// Plain; notes are uploaded as text instead of Markdown turned into HTML
inline const Setting<bool> plaintextNotes{.key = QStringLiteral("plaintextNotes"), .store = SettingStore::plain};

// Plain; the options of the last screen recording (RecordingOptions), and a switch that turns clicks on for all
inline const Setting<QVariantMap> screenRecordingDefaults{.key = QStringLiteral("screenRecordingDefaults"),
                                                          .store = SettingStore::plain};
inline const Setting<bool> showMouseClicks{.key = QStringLiteral("showMouseClicksInScreenRecordings"),
                                           .store = SettingStore::plain};

// Plain; the screen-cast portal's token for the next screen recording on Wayland
inline const Setting<QString> screenCastRestoreToken{.key = QStringLiteral("screenCastRestoreToken"),
                                                     .store = SettingStore::plain};

// Plain; the device each kind of device screenshot last used on this machine
inline const Setting<QString> androidScreenshotLastUsedDevice{.key = QStringLiteral("androidScreenshotLastUsedDevice"),
                                                              .store = SettingStore::plain};
inline const Setting<QString> iOSScreenshotLastUsedDevice{.key = QStringLiteral("iOSScreenshotLastUsedDevice"),
                                                          .store = SettingStore::plain};

}
