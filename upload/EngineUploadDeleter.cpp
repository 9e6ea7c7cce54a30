#include "upload/EngineUploadDeleter.h"

#include "upload/QVSSHUpload.h"

#include <utility>

void EngineUploadDeleter::deleteFromServer(const QString &remotePath, const QString &connectionKey,
                                           Finished finished)
{
    QVSSHUpload::create()->deleteFromServer(remotePath, connectionKey, std::move(finished));
}

void EngineUploadDeleter::deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished)
{
    QVSSHUpload::create()->deleteFromS3(objectPath, connectionKey, std::move(finished));
}
