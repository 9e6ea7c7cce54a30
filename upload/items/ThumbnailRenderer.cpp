/*
 * Produces preview images for three kinds of upload, each returning a null image after logging
 * when it fails. Images are decoded with Qt and scaled to a fixed width. PDFs go through a
 * renderer function loaded from a shared library on first use. Movies are handed to an ffmpeg
 * child process, which writes one PNG frame to its standard output. The only state the methods
 * share is the cached library function.
 */
#include "upload/items/ThumbnailRenderer.h"

#include "pdf-module/PdfFirstPage.h"
#include "platform/desktop/ImageScaling.h"
#include "platform/base/Log.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QLibrary>
#include <QProcess>

namespace {

constexpr int ffmpegTimeoutMs = 30000;

// Loaded once, on the first PDF, and kept; null when the module is in neither place.
PdfFirstPageFunction pdfModule()
{
    // The lambda runs once, as a function-local static. A failed load is cached as well, so later
    // PDFs do not retry it.
    static const PdfFirstPageFunction function = [] {
        QLibrary library;
        for (const QString &path : {QCoreApplication::applicationDirPath() + QStringLiteral("/libferrywing-pdf.so"),
                                    QStringLiteral(FERRYWING_PDF_MODULE)}) {
            library.setFileName(path);
            // The first path that loads wins. resolve can still return null when the symbol is
            // absent, and pdfFirstPage treats that like a missing module.
            if (library.load())
                return reinterpret_cast<PdfFirstPageFunction>(library.resolve(pdfFirstPageSymbol));
        }
        FW_LOG_ERROR(QStringLiteral("Unable to load the PDF renderer: %1").arg(library.errorString()));
        return PdfFirstPageFunction();
    }();
    return function;
}

}

QImage ThumbnailRenderer::scaledImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() || image.width() == 0)
        return {};
    FW_LOG_INFO(QStringLiteral("thumbnails: valid image found at URL"));
    // The height keeps the aspect ratio: a 920×600 image gives 460 / 920 × 600 = 300. qMax keeps
    // at least one pixel for very wide images.
    const float height =
        static_cast<float>(imageWidth) / static_cast<float>(image.width()) * static_cast<float>(image.height());
    return ImageScaling::scaledProportionally(image, QSize(imageWidth, qMax(1, static_cast<int>(height))));
}

QImage ThumbnailRenderer::pdfFirstPage(const QString &path)
{
    const PdfFirstPageFunction firstPage = pdfModule();
    const QImage page = firstPage ? firstPage(path) : QImage();
    if (page.isNull())
        FW_LOG_ERROR(QStringLiteral("Error reading pdf: %1").arg(path));
    return page;
}

QImage ThumbnailRenderer::movieFrame(const QString &path)
{
    // ffmpeg applies the stream's rotation by itself; "-ss" before "-i" seeks, then decodes exactly to 1/60 s.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                  QStringLiteral("0.016667"), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                  QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"),
                  QStringLiteral("png"), QStringLiteral("-")});
    // A timeout, a crash or a non-zero exit code all fail. kill ends a process that is still
    // running after 30 s.
    if (!ffmpeg.waitForFinished(ffmpegTimeoutMs) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        ffmpeg.kill();
        FW_LOG_ERROR(QStringLiteral("Unable to read a frame of %1: %2")
                         .arg(path, QString::fromUtf8(ffmpeg.readAllStandardError())));
        return {};
    }
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}
