/*
 * Carries out each kind of remote delete by asking QVSSHUpload::create() for an object on every
 * call and handing it the target's identifiers, the connection key and the completion callback
 * unchanged. The methods differ only in which delete they call and which identifiers that service
 * takes.
 */
#include "upload/EngineUploadDeleter.h"

#include "upload/QVSSHUpload.h"

#include <utility>

void EngineUploadDeleter::deleteFromServer(const QString &remotePath, const QString &connectionKey,
                                           Finished finished)
{
    // finished is moved on, so the engine object answers it and this method does not.
    QVSSHUpload::create()->deleteFromServer(remotePath, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished)
{
    QVSSHUpload::create()->deleteFromS3(objectPath, connectionKey, std::move(finished));
}

// B2 takes both the file id and the file name to delete a file version.
void EngineUploadDeleter::deleteFromB2(const QString &fileId, const QString &fileName, const QString &connectionKey,
                                       Finished finished)
{
    QVSSHUpload::create()->deleteFromB2(fileId, fileName, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromAzure(const QString &blobName, const QString &connectionKey, Finished finished)
{
    QVSSHUpload::create()->deleteFromAzure(blobName, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromFWCloud(const QString &name, const QString &connectionKey, Finished finished)
{
    QVSSHUpload::create()->deleteFromFWCloud(name, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromRackspace(const QString &objectName, const QString &connectionKey,
                                              Finished finished)
{
    QVSSHUpload::create()->deleteFromRackspace(objectName, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromDrive(const QString &fileId, const QString &connectionKey, Finished finished)
{
    QVSSHUpload::create()->deleteFromDrive(fileId, connectionKey, std::move(finished));
}
