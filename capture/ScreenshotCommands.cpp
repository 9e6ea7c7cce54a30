/*
 * Turns menu and shortcut commands into a capture, an optional downscale, a file write and a
 * follow-up step. captureAndSave takes the follow-up as a Saved callback. For uploads, that
 * callback hands the path to a fresh UploadEngine; for annotation, it passes the image and path to
 * the member ScreenshotAnnotation. The work is posted to the main thread and the capture reports
 * back later, so the output format is fixed when the capture starts, not when it ends.
 */
#include "capture/ScreenshotCommands.h"

#include "capture/ScreenshotFile.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "upload/engine/UploadEngine.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The primary screen's scale is used for every capture, whichever screen it came from. With no
// primary screen the scale is 1.0, and targetSize() then leaves the size alone.
qreal mainScreenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

}

ScreenshotCommands::ScreenshotCommands(std::unique_ptr<ScreenCapture> capture) : m_capture(std::move(capture))
{
}

void ScreenshotCommands::captureAndUploadScreenshot(bool selection)
{
    const ScreenCapture::Area area = selection ? ScreenCapture::Area::Selection : ScreenCapture::Area::WholeScreen;
    // The image is ignored here; the upload reads the saved file.
    captureAndSave(area, ScreenshotDownscale::Purpose::Upload, [](const QImage &, const QString &path) { upload(path); });
}

void ScreenshotCommands::captureAndAnnotate()
{
    // The callback captures this, as does the posted task below, so this object must outlive every
    // capture still pending.
    captureAndSave(ScreenCapture::Area::Selection, ScreenshotDownscale::Purpose::Annotate,
                   [this](const QImage &image, const QString &path) { m_annotation.open(image, path); });
}

void ScreenshotCommands::setAnnotationEditor(ScreenshotAnnotation::EditorOpener opener)
{
    m_annotation.setEditorOpener(std::move(opener));
}

// A cancelled capture ends silently; a capture that could not be taken or saved tells the user why and goes no
// further, so nothing is uploaded or opened that is not the picture taken.
void ScreenshotCommands::captureAndSave(ScreenCapture::Area area, ScreenshotDownscale::Purpose purpose, Saved saved)
{
    Dispatch::onMainThread([this, area, purpose, saved = std::move(saved)] {
        // Read before the capture begins, so a settings change during the area selection does not
        // change the extension.
        const ScreenshotFile::Format format = ScreenshotFile::configuredFormat();
        m_capture->capture(area, [format, purpose, saved](const ScreenCapture::Result &result) {
            if (!result.error.isEmpty()) {
                FW_LOG_ERROR(QStringLiteral("Screenshot failed: %1").arg(result.error));
                Alert::show({QStringLiteral("Unable to take a screenshot"), result.error});
                return;
            }
            if (result.image.isNull())
                return;
            // Downscaled before writing, so the file and the image handed on have the same size.
            const QImage image = ScreenshotDownscale::apply(result.image, mainScreenScale(), purpose);
            const ScreenshotFile::Written written = ScreenshotFile::write(image, format);
            if (written.path.isEmpty()) {
                Alert::show({QStringLiteral("Unable to save the screenshot"), written.error});
                return;
            }
            saved(image, written.path);
        });
    });
}

void ScreenshotCommands::upload(const QString &path)
{
    // Each upload gets its own engine, marked as a screenshot before the upload starts.
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setScreenshot(true);
    engine->upload(path);
}
