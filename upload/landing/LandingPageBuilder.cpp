/*
 * Fills a landing-page template by replacing placeholders in place with HTML-escaped values. The
 * preview snippet goes in as markup, at a point that Order decides. byteCount formats the file
 * size with the user's locale.
 */
#include "upload/landing/LandingPageBuilder.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "upload/landing/LandingPagePreview.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// A value that cannot be had leaves its placeholder in the page; the rest is still filled.
void replace(QString &page, const QString &placeholder, const QString &value)
{
    if (value.isNull()) {
        FW_LOG_ERROR(QStringLiteral("Unable to bridge UTI to NSString: no value for %1").arg(placeholder));
        return;
    }
    page.replace(placeholder, value);
}

void replaceText(QString &page, const QString &placeholder, const QString &value)
{
    // A null value stays null, so replace can tell it from an empty one and leave the placeholder.
    replace(page, placeholder, value.isNull() ? value : value.toHtmlEscaped());
}

}

QString LandingPageBuilder::fill(QString page, const UploadValues &values, const Addresses &addresses, Order order)
{
    const QDateTime now = Clock::now();
    const QFileInfo uploadFile(values.uploadFile);
    // A missing upload file gives a null string, so __FILESIZE__ stays in the page.
    replaceText(page, QStringLiteral("__FILESIZE__"), uploadFile.exists() ? byteCount(uploadFile.size()) : QString());
    replaceText(page, QStringLiteral("__FILENAME__"), values.remoteFileName());
    replaceText(page, QStringLiteral("__PATH__"), addresses.path);
    replaceText(page, QStringLiteral("__FILETYPE__"), values.typeIdentifier);
    replaceText(page, QStringLiteral("__SHAREDATE__"), QLocale().toString(now, QLocale::LongFormat));
    // Seconds since 1970 with the milliseconds as a fraction: %f prints six decimals, as in
    // 1700000000.500000.
    replaceText(page, QStringLiteral("__UNIXSHAREDATE__"),
                QString::asprintf("%f", static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0));

    // Files without a preview get none: the placeholder goes.
    const auto preview = [&] {
        page.replace(QStringLiteral("__PREVIEW__"), LandingPagePreview::html(values, addresses.previewSource));
    };
    // Putting the preview in first lets any placeholder text inside the snippet be filled by the
    // link replacements that follow. LinksFirst leaves such text as it stands.
    if (order == Order::PreviewFirst)
        preview();
    replaceText(page, QStringLiteral("__PREVIEWURL__"), addresses.previewUrl);
    replaceText(page, QStringLiteral("__LANDINGPAGEURL__"), addresses.landingPageUrl);
    if (order == Order::LinksFirst)
        preview();
    return page;
}

QString LandingPageBuilder::byteCount(qint64 bytes)
{
    constexpr double kibi = 1024;
    if (bytes < kibi)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / kibi;
    int unit = 0;
    // For example, 1,572,864 bytes become 1536 KB and then 1.5, with unit 1, so one decimal gives
    // "1.5 MB". The loop stops at TB, so larger sizes stay in TB.
    for (; value >= kibi && unit < 3; ++unit)
        value /= kibi;
    // Whole kilobytes, tenths of megabytes, hundredths beyond.
    const int precision = std::min(unit, 2);
    return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', precision), QLatin1String(units[unit]));
}
