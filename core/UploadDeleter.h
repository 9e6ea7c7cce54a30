#pragma once

#include <QString>

#include <functional>

// How the history hands a remote delete to the upload engine, which sits above the core: every call makes a new
// engine object. finished runs once, on the main thread: true when the server confirmed the delete; when it did
// not, the engine's alerts have told the user why.
class UploadDeleter
{
public:
    using Finished = std::function<void(bool deleted)>;

    virtual ~UploadDeleter() = default;
    // An upload to an SSH server; remotePath is the record's "uploadedTo".
    virtual void deleteFromServer(const QString &remotePath, const QString &connectionKey, Finished finished) = 0;
    // One object of an S3 or S3-compatible bucket.
    virtual void deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished) = 0;
    // One file version on Backblaze B2.
    virtual void deleteFromB2(const QString &fileId, const QString &fileName, const QString &connectionKey,
                              Finished finished) = 0;
    // One blob of an Azure container.
    virtual void deleteFromAzure(const QString &blobName, const QString &connectionKey, Finished finished) = 0;
    // One file, landing page or page's folder of the product cloud account, by its name under the account's prefix.
    virtual void deleteFromFWCloud(const QString &name, const QString &connectionKey, Finished finished) = 0;
    // One object of a Rackspace Cloud Files container.
    virtual void deleteFromRackspace(const QString &objectName, const QString &connectionKey, Finished finished) = 0;
    // One file of the connection's Google Drive by its identifier.
    virtual void deleteFromDrive(const QString &fileId, const QString &connectionKey, Finished finished) = 0;
};
