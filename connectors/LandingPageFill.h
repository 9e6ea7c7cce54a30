#pragma once

#include "upload/UploadValues.h"

#include <QString>

// Fills a landing-page template for a file under the page: the common placeholders from the upload's values, and
// the three addresses each service makes its own way.
class LandingPageFill
{
public:
    struct Addresses
    {
        QString path;            // "__PATH__": the file's path from the root of its host; also the preview's source
        QString previewUrl;      // "__PREVIEWURL__"
        QString landingPageUrl;  // "__LANDINGPAGEURL__"
    };

    static QString fill(const UploadValues &values, const Addresses &addresses);
};
