/*
 * Picks a unique path for each capture and encodes the image into it. create() builds a name from
 * the current second and steps through "-2", "-3", ... until the path neither exists on disk nor
 * was handed out this second; it then creates that file empty with NewOnly. write() opens the same
 * file again and encodes into it. The process-wide IssuedNames record is reset whenever the second
 * changes.
 */
#include "capture/ScreenshotFile.h"

#include "capture/CaptureSettings.h"
#include "capture/CaptureStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QFile>
#include <QImageWriter>
#include <QSet>

namespace {

// The "screenshot_format" value that selects JPEG.
constexpr int jpegFormatSetting = 1;
// The cap on suffixes within one second. If no free name is found by the thousandth, the file
// stays closed and create() returns the QFile error string.
constexpr int maximumAttempts = 1000;

// The names this process gave out within the current second. A picture already uploaded and removed must not lend
// its name to the next one, or the next upload would replace it on the server.
struct IssuedNames
{
    QString stamp;
    QSet<QString> paths;
};

IssuedNames &issuedNames()
{
    // A function-local static: built on first use and kept for the life of the process.
    static IssuedNames names;
    return names;
}

}

ScreenshotFile::Format ScreenshotFile::configuredFormat()
{
    const bool jpeg = SecureDefaults::shared().value(CaptureSettings::screenshotFormat) == jpegFormatSetting;
    return jpeg ? Format::Jpeg : Format::Png;
}

QString ScreenshotFile::extension(Format format)
{
    return format == Format::Jpeg ? CaptureStrings::jpgExtension : CaptureStrings::pngExtension;
}

ScreenshotFile::Written ScreenshotFile::create(const QString &nameFormat, const QString &extension)
{
    const QString folder = FileLocations::applicationSupportDirectory();
    if (folder.isEmpty())
        return {{}, QStringLiteral("The application-support folder could not be created.")};
    const QString stamp = Clock::now().toString(CaptureStrings::screenshotDateFormat);
    IssuedNames &issued = issuedNames();
    // A new second starts an empty set, so the set only ever holds the names from one second.
    if (issued.stamp != stamp)
        issued = {stamp, {}};
    QFile file;
    for (int attempt = 1; attempt <= maximumAttempts; ++attempt) {
        file.setFileName(pathFor(nameFormat, folder, stamp, attempt, extension));
        // Checking the set as well as the disk stops a file that was uploaded and then removed
        // from lending its name again within the same second.
        if (!file.exists() && !issued.paths.contains(file.fileName())) {
            // NewOnly makes the open fail if the file appeared after exists() was checked. The
            // name is recorded and the loop stops either way, so that failed open's error is what
            // gets returned.
            file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            issued.paths.insert(file.fileName());
            break;
        }
    }
    if (!file.isOpen())
        return {{}, file.errorString()};
    // The QFile closes on return, leaving an empty file at the returned path.
    return {file.fileName(), {}};
}

ScreenshotFile::Written ScreenshotFile::write(const QImage &image, Format format, const QString &nameFormat)
{
    const Written created = create(nameFormat, extension(format));
    QFile file(created.path);
    FW_LOG_INFO(QStringLiteral("saving temporary screenshot file: %1").arg(created.path));
    // Opening WriteOnly truncates the empty file that create() made.
    if (created.path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        const QString error = created.path.isEmpty() ? created.error : file.errorString();
        FW_LOG_INFO(QStringLiteral("error while writing temporary screenshot file: %1").arg(error));
        return {{}, error};
    }
    QImageWriter writer(&file, format == Format::Jpeg ? "jpeg" : "png");
    // The flush reports what a full disk refused; the file would otherwise be uploaded cut short.
    if (!writer.write(image) || !file.flush()) {
        // A disk error wins first. Next, an encoder failure with no specific cause gets a message
        // naming the extension. Otherwise the encoder's own message is used.
        const QString error = file.error() != QFileDevice::NoError ? file.errorString()
            : writer.error() == QImageWriter::UnknownError
            ? QStringLiteral("The picture could not be encoded as %1.").arg(extension(format))
            : writer.errorString();
        FW_LOG_INFO(QStringLiteral("error while writing temporary screenshot file: %1").arg(error));
        // remove() closes the file before deleting it, so no partial file is left.
        file.remove();
        return {{}, error};
    }
    file.close();
    return {file.fileName(), {}};
}

QString ScreenshotFile::pathFor(const QString &nameFormat, const QString &folder, const QString &stamp, int attempt,
                                const QString &extension)
{
    // Example: for stamp S, attempt 1 gives plain "S" and attempt 3 gives "S-3"; nameFormat then
    // puts folder, name and extension in %1, %2 and %3.
    const QString name = attempt == 1 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(attempt);
    return nameFormat.arg(folder, name, extension);
}
