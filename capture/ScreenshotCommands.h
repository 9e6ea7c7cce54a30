#pragma once

#include "capture/ScreenshotAnnotation.h"
#include "capture/ScreenshotDownscale.h"
#include "platform/screen/ScreenCapture.h"

#include <functional>
#include <memory>

// The screenshot commands of the menus and global shortcuts: the whole screen or a dragged-out area captured and
// uploaded as a screenshot, or an area captured and opened for annotation. Callable from any thread; the capture
// itself runs on the main thread and the command returns before it ends.
class ScreenshotCommands
{
public:
    // Made after the application object, whose platform decides how the screen is captured.
    explicit ScreenshotCommands(std::unique_ptr<ScreenCapture> capture = ScreenCapture::forSession());

    void captureAndUploadScreenshot(bool selection);
    void captureAndAnnotate();

    // The built-in annotation editor ("annotate_app" 0).
    void setAnnotationEditor(ScreenshotAnnotation::EditorOpener opener);

private:
    using Saved = std::function<void(const QImage &image, const QString &path)>;

    void captureAndSave(ScreenCapture::Area area, ScreenshotDownscale::Purpose purpose, Saved saved);
    static void upload(const QString &path);

    std::unique_ptr<ScreenCapture> m_capture;
    ScreenshotAnnotation m_annotation;
};
