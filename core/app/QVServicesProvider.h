#pragma once

#include <QString>

class UploadStarter;

// What other programs send to be uploaded: text handed over on the command line (`ferrywing --upload-text`).
// Files arrive as files opened with the application.
class QVServicesProvider
{
public:
    explicit QVServicesProvider(UploadStarter &uploads);

    // Uploads the text as a "pb-" text file; an empty text does nothing.
    void uploadTextFromServicesMenu(const QString &text);

private:
    UploadStarter &m_uploads;
};
