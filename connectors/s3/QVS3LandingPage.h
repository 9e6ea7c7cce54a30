#pragma once

#include "upload/UploadValues.h"

#include <QString>

#include <optional>

class QVS3Connection;
class TransportJob;

// The landing page of an S3 upload: its object keys and links, the page text made from the template, and the
// local folder in which the page is prepared. The page's previews address the file by its path from the root
// of the link's host.
class QVS3LandingPage
{
public:
    QVS3LandingPage(const UploadValues &values, const QVS3Connection &connection, const QString &linkBase);

    // The item's name without extension, prepared like a remote name: it names the page.
    const QString &folderName() const { return m_folderName; }
    // The page's object key (folder prefix and name, no trailing "/") and its link.
    const QString &key() const { return m_key; }
    QString link() const;
    // The file's object key under the page, and its link.
    QString fileKey() const;
    QString directLink() const;

    QString fill(const QString &page) const;
    // Stages the filled template and a copy of the file (TransportJob::stageLandingPage) and returns the page's path;
    // nullopt when staging failed, and the job has then failed with an alert.
    std::optional<QString> stage(TransportJob &job) const;

private:
    QString pagePath() const;
    QString filePath() const;

    UploadValues m_values;
    QString m_linkBase;
    QString m_bucket;
    bool m_pathStyle = false;
    QString m_folderName;
    QString m_key;
};
