#pragma once

#include <QString>

// Names the capture subsystem owns: file names and log texts. Its settings are in capture/CaptureSettings.h.
namespace CaptureStrings {

// Screenshot files: the application-support folder, the date and the extension
inline const QString screenshotFileFormat = QStringLiteral("%1Screen-Shot-%2.%3");
inline const QString screenshotDateFormat = QStringLiteral("yyyy-MM-dd-HH-mm-ss");
inline const QString pngExtension = QStringLiteral("png");
inline const QString jpgExtension = QStringLiteral("jpg");

// Notes: the note file (folder, random characters, extension) and the template
inline const QString noteFileFormat = QStringLiteral("%1/note-%2.%3");
inline const QString txtExtension = QStringLiteral("txt");
inline const QString htmlExtension = QStringLiteral("html");
inline const QString markdownNoteTemplate = QStringLiteral("markdownNoteTemplate.html");
inline const QString markdownPlaceholder = QStringLiteral("%%MARKDOWN%%");

}
