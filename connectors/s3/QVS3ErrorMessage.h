#pragma once

#include <QString>

// The sentence shown for a failed S3 request, chosen by the HTTP status its description mentions.
class QVS3ErrorMessage
{
public:
    // The wording differs slightly between the request that failed.
    enum class Request { PageOrTest, FileUnderPage, File };

    static QString forFailure(const QString &errorDescription, const QString &serverName, Request request);
};
