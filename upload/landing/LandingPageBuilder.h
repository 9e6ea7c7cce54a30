#pragma once

#include "upload/UploadValues.h"

#include <QString>

// Fills a landing-page template for one upload. Every value goes in as text, never as markup, so a file named
// "<script>.png" shows as that name instead of running in the page.
class LandingPageBuilder
{
public:
    // Where the transport puts the page and the file, each as the page addresses it.
    struct Addresses
    {
        QString path;  // "__PATH__"
        QString previewSource;  // the source of the "__PREVIEW__" snippet
        QString previewUrl;  // "__PREVIEWURL__": the file's full link
        QString landingPageUrl;  // "__LANDINGPAGEURL__": the page's own link
    };
    // The SSH transport puts the preview in before the links, the others the links first.
    enum class Order { PreviewFirst, LinksFirst };

    static QString fill(QString page, const UploadValues &values, const Addresses &addresses, Order order);

    // The upload file's size the way the page shows it: "512 bytes", "175 KB", "1.5 MB", "2.25 GB".
    static QString byteCount(qint64 bytes);
};
