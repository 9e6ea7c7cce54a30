#pragma once

#include "platform/base/Error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Download statistics of a service that counts the downloads of its files (upload/contract/ConnectorDescriptor.h). Each
// call blocks its thread and asks for the files of one connection by the names the history gives them.
struct DownloadStats
{
    struct Reply
    {
        // One file: its counts object. Several files: their counts objects by those names.
        QJsonObject reply;
        std::optional<Error> error;
    };

    std::function<Reply(const QVariantMap &connection, const QString &name)> file;
    std::function<Reply(const QVariantMap &connection, const QStringList &names)> files;
};
