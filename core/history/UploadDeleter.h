#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// How the history hands a remote delete to the upload engine, which sits above the core. finished runs once, on the
// main thread, after the call has returned: true when the server confirmed the delete of everything the upload left
// there; when it did not, the engine's alerts have told the user why.
class UploadDeleter
{
public:
    using Finished = std::function<void(bool deleted)>;

    virtual ~UploadDeleter() = default;
    // The upload of a history record, through the connection with that key.
    virtual void deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished) = 0;
    // The key of this machine's connection to the account the record's upload went to, where its service has
    // accounts; empty otherwise. A record from another machine whose own connection is not here deletes through it.
    virtual QString sameAccountConnection(const QVariantMap &record) const = 0;
};
