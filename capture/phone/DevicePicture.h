#pragma once

#include <QString>

// A picture a device tool wrote: read as whatever image it is (PNG, TIFF, ...), saved as a PNG under its dated name
// in the application-support folder and handed to the upload engine as a screenshot.
class DevicePicture
{
public:
    // nameFormat: folder, date and extension as %1, %2 and %3. Returns why nothing was uploaded; empty on success.
    // Output that is not a picture is refused.
    static QString saveAndUpload(const QString &capturedFile, const QString &nameFormat);
};
