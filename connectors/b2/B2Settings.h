#pragma once

#include "core/Setting.h"

#include <QDateTime>

// Backblaze B2's settings, read through SecureDefaults; encrypted.
namespace B2Settings {

// The small-file upload ticket B2 gave for an account's bucket, and when it was given
inline Setting<QString> b2UploadUrl(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-uploadUrl-%1-%2").arg(accountId, bucketId)};
}
inline Setting<QString> b2AuthToken(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-authToken-%1-%2").arg(accountId, bucketId)};
}
inline Setting<QDateTime> b2Timestamp(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-timestamp-%1-%2").arg(accountId, bucketId)};
}

}
