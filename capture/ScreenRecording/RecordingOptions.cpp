/*
 * Reads and writes the recording options as one map kept under a single setting, with each field
 * falling back to its default when the map or its key is absent.
 */
#include "capture/ScreenRecording/RecordingOptions.h"

#include "capture/CaptureSettings.h"
#include "capture/ScreenRecording/RecordingStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

namespace {

// A value counts as true when it is a nonzero integer or converts to true, so both the booleans
// and the 0/1 integers that store writes read back alike.
bool storedBool(const QVariantMap &stored, const QString &key, bool fallback)
{
    const QVariant value = stored.value(key);
    return value.isValid() ? value.toLongLong() != 0 || value.toBool() : fallback;
}

}

RecordingOptions RecordingOptions::load()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    const QVariantMap stored = settings.value(CaptureSettings::screenRecordingDefaults);
    RecordingOptions options;
    options.mouseCursor = storedBool(stored, RecordingStrings::mouseCursor, options.mouseCursor);
    // Either source turns clicks on; a stored false cannot override the global setting.
    options.mouseClicks = storedBool(stored, RecordingStrings::mouseClicks, options.mouseClicks)
        || settings.value(CaptureSettings::showMouseClicks);
    options.microphoneAudio = storedBool(stored, RecordingStrings::microphoneAudio, options.microphoneAudio);
    options.hqVideo = storedBool(stored, RecordingStrings::hqVideo, options.hqVideo);
    options.gifImage = storedBool(stored, RecordingStrings::gifImage, options.gifImage);
    // GIF wins: high quality and microphone are forced off even if they were stored on.
    if (options.gifImage) {
        options.hqVideo = false;
        options.microphoneAudio = false;
    }
    return options;
}

void RecordingOptions::store() const
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The cursor and clicks are stored as booleans, the rest as 0 or 1 integers; storedBool
    // accepts both.
    settings.setValue(CaptureSettings::screenRecordingDefaults,
                      QVariantMap{{RecordingStrings::mouseCursor, mouseCursor},
                                  {RecordingStrings::mouseClicks, mouseClicks},
                                  {RecordingStrings::microphoneAudio, qint64(microphoneAudio ? 1 : 0)},
                                  {RecordingStrings::hqVideo, qint64(hqVideo ? 1 : 0)},
                                  {RecordingStrings::gifImage, qint64(gifImage ? 1 : 0)}});
    settings.defaults().synchronize();
}
