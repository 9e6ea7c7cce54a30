#pragma once

#include "core/history/UploadDeleter.h"

// The history's remote deletes carried out by the upload engine: the parts its connection's transport names, one
// after the other, each by an engine object of its own.
class EngineUploadDeleter : public UploadDeleter
{
public:
    void deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished) override;
};
