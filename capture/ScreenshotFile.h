#pragma once

#include "capture/CaptureStrings.h"

#include <QImage>
#include <QString>

// The file a capture is saved in: "<application support>Screen-Shot-<yyyy-MM-dd-HH-mm-ss>.<png|jpg>".
class ScreenshotFile
{
public:
    enum class Format { Png, Jpeg };

    struct Written
    {
        QString path;   // empty when nothing was written
        QString error;
    };

    // "screenshot_format": 1 is JPEG, anything else PNG.
    static Format configuredFormat();
    static QString extension(Format format);

    // Encodes the picture into a new file. A capture within the same second as an earlier one gets "-2", "-3", ...
    // after the date instead of replacing a file that may still wait for its upload, or one already uploaded.
    // A failed write leaves no file. Main thread only.
    // nameFormat: folder, date and extension as %1, %2 and %3.
    static Written write(const QImage &image, Format format,
                         const QString &nameFormat = CaptureStrings::screenshotFileFormat);

    // Creates a new empty file under such a unique name, for a capture that another program writes.
    static Written create(const QString &nameFormat, const QString &extension);

private:
    static QString pathFor(const QString &nameFormat, const QString &folder, const QString &stamp, int attempt,
                           const QString &extension);
};
