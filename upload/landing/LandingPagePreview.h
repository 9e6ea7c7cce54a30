#pragma once

#include "upload/UploadValues.h"

#include <QString>

// The "__PREVIEW__" snippet of a landing page: an image, a text frame or a video player by the file's type, empty
// for any other file.
class LandingPagePreview
{
public:
    // source: how the page addresses the file; it goes in as text.
    static QString html(const UploadValues &values, const QString &source);
};
