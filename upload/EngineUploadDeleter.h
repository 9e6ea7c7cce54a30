#pragma once

#include "core/UploadDeleter.h"

// The history's remote deletes carried out by the upload engine, one engine object per delete.
class EngineUploadDeleter : public UploadDeleter
{
public:
    void deleteFromServer(const QString &remotePath, const QString &connectionKey, Finished finished) override;
    void deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished) override;
    void deleteFromB2(const QString &fileId, const QString &fileName, const QString &connectionKey,
                      Finished finished) override;
    void deleteFromAzure(const QString &blobName, const QString &connectionKey, Finished finished) override;
    void deleteFromFWCloud(const QString &name, const QString &connectionKey, Finished finished) override;
    void deleteFromRackspace(const QString &objectName, const QString &connectionKey, Finished finished) override;
    void deleteFromDrive(const QString &fileId, const QString &connectionKey, Finished finished) override;
};
