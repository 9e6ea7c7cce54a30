#pragma once

// The options of a recording as the window opens with them and as each start stores them ("screenRecordingDefaults").
struct RecordingOptions
{
    bool mouseCursor = true;
    bool mouseClicks = false;
    bool microphoneAudio = false;
    bool hqVideo = false;
    bool gifImage = false;

    // The stored options, or the defaults; clicks are on when "showMouseClicksInScreenRecordings" says so, and a GIF
    // recording has neither high quality nor sound.
    static RecordingOptions load();
    void store() const;
};
