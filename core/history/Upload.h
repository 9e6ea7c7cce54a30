#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the history: the archived UploadRecord plus the columns copied out of it for sorting, lookup and
// search, and the columns other features fill in later.
struct Upload
{
    qint64 rowId = 0;  // the row's identity in the store file
    // The service's statistics as last fetched; -1 in both until the first answer, so that a row never shows a
    // count nobody fetched.
    qint64 cache_bytes = -1;
    qint64 cache_requests = -1;
    QDateTime date;
    QString identifier;
    QString originalFilename;
    QByteArray payload;  // the whole UploadRecord, "date" included, as a keyed archive
    QString restrictedUrl;
    QString trackingUrl;

    // The UploadRecord; nullopt, with the reason in *error, when the payload is no archived dictionary.
    std::optional<QVariantMap> record(QString *error = nullptr) const;
};
