/*
 * Picks the preview snippet by the upload's kind: images by the isImage flag, text and video by
 * the extension. The extension is compared case-sensitively, so "TXT" or "MP4" get no preview.
 */
#include "upload/landing/LandingPagePreview.h"

QString LandingPagePreview::html(const UploadValues &values, const QString &source)
{
    const QString &extension = values.extension;
    // The source is escaped once, so quotes in it cannot end the src attribute. The extension goes
    // in unescaped, but only after it has matched "mp4" or "webm".
    const QString escapedSource = source.toHtmlEscaped();
    if (values.isImage)
        return QStringLiteral("<div class=\"imagePreview\"><img src=\"%1\" alt=\"Preview\" class=\"img-thumbnail\" "
                              "/></div>")
            .arg(escapedSource);
    if (extension == QLatin1String("txt"))
        return QStringLiteral("<div class=\"imagePreview\"><iframe src=\"%1\" alt=\"Preview\" "
                              "class=\"img-thumbnail\" /></iframe></div>")
            .arg(escapedSource);
    if (extension == QLatin1String("mp4") || extension == QLatin1String("webm"))
        return QStringLiteral("<div class=\"imagePreview\"><video controls><source src=\"%1\" "
                              "type=\"video/%2\"></video></div>")
            .arg(escapedSource, extension);
    return {};
}
