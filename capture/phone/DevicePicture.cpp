/*
 * Decodes the file a device tool wrote, writes it again as a PNG screenshot file and starts its
 * upload, returning the reason as text when any step fails.
 */
#include "capture/phone/DevicePicture.h"

#include "capture/ScreenshotFile.h"
#include "upload/engine/UploadEngine.h"

#include <QImageReader>

QString DevicePicture::saveAndUpload(const QString &capturedFile, const QString &nameFormat)
{
    QImageReader reader(capturedFile);
    const QImage image = reader.read();
    // Output the reader cannot decode, such as an empty file, stops here before anything is
    // written.
    if (image.isNull())
        return QStringLiteral("%1 holds no picture: %2").arg(capturedFile, reader.errorString());
    const ScreenshotFile::Written written = ScreenshotFile::write(image, ScreenshotFile::Format::Png, nameFormat);
    // An empty path means the write failed, and its error is passed on unchanged.
    if (written.path.isEmpty())
        return written.error;
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setScreenshot(true);
    engine->upload(written.path);
    return {};
}
