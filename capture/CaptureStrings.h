#pragma once

#include <QString>

// Names the capture subsystem owns: file names, log texts and the annotation programs' texts. Its settings are in capture/CaptureSettings.h.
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


// The outside annotation programs' one-time hints and failures; %1 is the program's name. Trays take no drops here,
// so the hints send the picture to the popover or through the share helper.
namespace Annotation {
inline const QString hintClosing = QStringLiteral("\n\nWe won't show this message again.");
inline const QString defaultImageApplication = QStringLiteral("the default image application");
inline const QString imageHintMessage =
    QStringLiteral("Use %1 to annotate your screenshot and use the share helper to upload it!");
inline const QString imageHintText = QStringLiteral(
    "You have selected to use %1 for screenshot annotation. Just edit the image as usual with %1 and use the share "
    "helper (\"Share with Ferrywing\" in your file manager) to upload it when you're done!");
inline const QString imageFailureMessage = QStringLiteral("Failed to launch %1");
inline const QString imageFailureText = QStringLiteral(
    "You have selected to use %1 for screenshot annotation, however Ferrywing failed to launch %1 on this computer. "
    "Please make sure %1 has not been removed from this computer or contact Ferrywing Support.");
inline const QString iconHintMessage = QStringLiteral(
    "Use %1 to annotate your screenshot and drag the PNG icon at %2 of the window to Ferrywing when you're done!");
inline const QString iconHintText = QStringLiteral(
    "You have selected to use %1 for screenshot annotation. Just edit the image as usual with %1 and drag the PNG "
    "icon at %2 of the window to the open Ferrywing popover when you're done (or use the share helper).");
inline const QString skitchIconPlace = QStringLiteral("the bottom");
inline const QString napkinIconPlace = QStringLiteral("the top right");
inline const QString altDragHintMessage = QStringLiteral(
    "Use %1 to annotate your screenshot, hold Alt to drag the image to Ferrywing when you're done!");
inline const QString altDragHintText = QStringLiteral(
    "You have selected to use %1 for screenshot annotation. Just edit the image as usual with %1. When you're done, "
    "hold Alt and drag the image to the open Ferrywing popover.");
inline const QString failureMessage = QStringLiteral("Failed to launch %1");
inline const QString failureText = QStringLiteral(
    "You have selected to use %1 for screenshot annotation, however Ferrywing failed to launch %1 on this computer. "
    "Please make sure %1 (%2) is correctly installed on this computer or contact Ferrywing Support.");
}

}
