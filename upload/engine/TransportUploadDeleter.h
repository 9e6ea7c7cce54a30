#pragma once

#include "core/history/UploadDeleter.h"

class ConnectionStore;

// The history's remote deletes: the parts its connection's transport names, one after the other, each through a
// test and delete frame of its own.
class TransportUploadDeleter : public UploadDeleter
{
public:
    // The connection of a delete is looked up in connections.
    explicit TransportUploadDeleter(const ConnectionStore &connections);

    void deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished) override;
    QString sameAccountConnection(const QVariantMap &record) const override;

private:
    const ConnectionStore &m_connections;
};
