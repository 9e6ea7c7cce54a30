/*
 * Holds the screen recorder's fixed strings as inline constants, so every file that includes the
 * header shares one definition of each. They fall into the field keys of the stored options map,
 * the file-name pattern with its extensions, the control window's title, tooltips and help text,
 * and the texts of alerts. RecordingOptions stores and loads its fields under the first group of
 * keys, and the control window takes its title, tooltips and converting label from the second.
 */
#pragma once

#include <QString>

// Names the screen recorder owns: file names, texts and log lines. Its settings are in capture/CaptureSettings.h.
namespace RecordingStrings {

// Fields of the setting "screenRecordingDefaults"
inline const QString mouseCursor = QStringLiteral("mouseCursor");
// When loading, the global show-clicks setting can turn this field on even if it is stored as
// false.
inline const QString mouseClicks = QStringLiteral("mouseClicks");
// This and the next two are stored as 0 or 1 integers, not booleans.
inline const QString microphoneAudio = QStringLiteral("microphoneAudio");
inline const QString hqVideo = QStringLiteral("hqVideo");
inline const QString gifImage = QStringLiteral("gifImage");

// Files in the application-support folder: the folder, the date and the extension
inline const QString fileFormat = QStringLiteral("%1Screen-Recording-%2.%3");
// The extension of the recorded movie before it is converted to one of the two below.
inline const QString movieExtension = QStringLiteral("mov");
inline const QString mpeg4Extension = QStringLiteral("mp4");
inline const QString gifExtension = QStringLiteral("gif");

// The window
inline const QString windowTitle = QStringLiteral("Screen Recording");
// Tells the user that a plain click, without a drag, takes the whole screen.
inline const QString helpText = QStringLiteral("Click and drag to select recording area or just click for whole screen");
inline const QString selectionTooltip = QStringLiteral("Select an area from your screen to record");
inline const QString micTooltip = QStringLiteral("Capture microphone audio");
inline const QString hdTooltip = QStringLiteral("Capture high quality video");
inline const QString gifTooltip = QStringLiteral("Capture GIF");
inline const QString recordTooltip = QStringLiteral("Start or stop the recording");
// The label the control window shows beside its busy indicator.
inline const QString convertingText = QStringLiteral("Converting...");
inline const QString convertingTitle = QStringLiteral("Converting Screen Recording...");
inline const QString stopRecording = QStringLiteral("Stop Recording");
// Also the tooltip of the control window's cancel button.
inline const QString cancelRecording = QStringLiteral("Cancel Recording");
// Shown by the window controller when the platform is neither X11 nor Wayland.
inline const QString needsX11 =
    QStringLiteral("Screen recording needs an X11 or Wayland session. Log in with one of them to record the screen.");

// Alerts
inline const QString mpeg4Failed =
    QStringLiteral("Unable to convert MOV to MP4 - this is a critical error, please contact the support.");
inline const QString recordingFailed = QStringLiteral("The screen recording stopped unexpectedly.");
inline const QString ffmpegNotInstalled = QStringLiteral(
    "FFmpeg is not installed. Please check out the User Guide to learn how to install FFmpeg on your machine.");
// For a GIF upload only; the next text covers recording and both conversions.
inline const QString ffmpegNotInstalledInfo = QStringLiteral(
    "In order to upload screen recordings as GIF file, please install FFmpeg with your package manager (on Debian "
    "and Ubuntu: sudo apt install ffmpeg). FFmpeg is an open source multimedia framework that Ferrywing uses to "
    "convert the screen recording to the GIF image format.");
inline const QString ffmpegNeededInfo = QStringLiteral(
    "Ferrywing records the screen and converts screen recordings to MPEG-4 videos and GIF files with FFmpeg. Please "
    "install FFmpeg with your package manager (on Debian and Ubuntu: sudo apt install ffmpeg), then start the "
    "recording again.");
inline const QString close = QStringLiteral("Close");
inline const QString learnMore = QStringLiteral("Learn more...");
inline const QString gifFailed = QStringLiteral("FFmpeg failed to convert the file from MP4 to GIF. Please try again.");
inline const QString understood = QStringLiteral("Understood");
inline const QString helpPage = QStringLiteral("/guide.php?p=10");

}
