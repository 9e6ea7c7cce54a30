#pragma once

#include <QString>

// Names the capture subsystem owns: settings keys, file names and log texts.
namespace CaptureStrings {

// Encrypted settings
inline const QString screenshotFormat = QStringLiteral("screenshot_format");
inline const QString screenshotDownscale = QStringLiteral("screenshot_downscale");
inline const QString annotateApp = QStringLiteral("annotate_app");
// With "annotate_app" 1: the desktop entry of the application chosen among those that open images.
inline const QString annotateDesktopEntry = QStringLiteral("annotate_desktopEntry");
inline const QString legacyScreenshotEnabled = QStringLiteral("legacyScreenshot_enabled");
inline const QString legacyScreenshotDirectory = QStringLiteral("legacyScreenshot_directory");

// Screenshot files: the application-support folder, the date and the extension
inline const QString screenshotFileFormat = QStringLiteral("%1Screen-Shot-%2.%3");
inline const QString screenshotDateFormat = QStringLiteral("yyyy-MM-dd-HH-mm-ss");
inline const QString pngExtension = QStringLiteral("png");
inline const QString jpgExtension = QStringLiteral("jpg");

// Notes: a plain setting, the note file (folder, random characters, extension) and the template
inline const QString plaintextNotes = QStringLiteral("plaintextNotes");
inline const QString noteFileFormat = QStringLiteral("%1/note-%2.%3");
inline const QString txtExtension = QStringLiteral("txt");
inline const QString htmlExtension = QStringLiteral("html");
inline const QString markdownNoteTemplate = QStringLiteral("markdownNoteTemplate.html");
inline const QString markdownPlaceholder = QStringLiteral("%%MARKDOWN%%");

}
