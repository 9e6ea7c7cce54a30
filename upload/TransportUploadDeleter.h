#pragma once

#include "core/history/UploadDeleter.h"

// The history's remote deletes: the parts its connection's transport names, one after the other, each through a
// test and delete frame of its own.
class TransportUploadDeleter : public UploadDeleter
{
public:
    void deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished) override;
};
