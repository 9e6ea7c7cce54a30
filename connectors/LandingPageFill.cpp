/*
 * Builds a landing page by plain text replacement in the upload's template; every occurrence of
 * each placeholder is replaced, one placeholder after another in a fixed order.
 */
#include "connectors/LandingPageFill.h"

#include "upload/LandingPagePreview.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

QString LandingPageFill::fill(const UploadValues &values, const Addresses &addresses)
{
    // Taken once, so both share dates describe the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    QString page = values.landingTemplate;
    // Sizes use 1024-based units with one decimal, so 1536 bytes read "1.5 KB"; the Unix date is
    // milliseconds divided by 1000 printed with %f, so 1500 ms becomes "1.500000".
    page.replace(QStringLiteral("__FILESIZE__"),
                 locale.formattedDataSize(QFileInfo(values.uploadFile).size(), 1, QLocale::DataSizeTraditionalFormat))
        .replace(QStringLiteral("__FILENAME__"), values.remoteFileName())
        .replace(QStringLiteral("__PATH__"), addresses.path)
        .replace(QStringLiteral("__FILETYPE__"), values.typeIdentifier)
        .replace(QStringLiteral("__SHAREDATE__"), locale.toString(now, QLocale::LongFormat))
        .replace(QStringLiteral("__UNIXSHAREDATE__"),
                 QString::asprintf("%f", static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0));
    // The links go in before the preview, whose snippet holds no placeholder of its own.
    return page.replace(QStringLiteral("__PREVIEWURL__"), addresses.previewUrl)
        .replace(QStringLiteral("__LANDINGPAGEURL__"), addresses.landingPageUrl)
        .replace(QStringLiteral("__PREVIEW__"), LandingPagePreview::html(values, addresses.path));
}
