#pragma once

#include "upload/DeleteOutcome.h"
#include "upload/QVTransport.h"

#include <QString>

#include <memory>

class UploadEngine;

// The checks every connection test and remote delete passes before anything goes to a server (credentials,
// network, a running upload), and the hand-over to the transport of the connection's type. Both start from the main
// thread and return at once: the checks go on once the keyring has answered, and the transports move their
// blocking work elsewhere.
class QVConnectionCheck
{
public:
    // Reports only through "testProgressNotification".
    static void testConnection(const std::shared_ptr<UploadEngine> &engine, const QString &connectionKey);
    // finished, when given, learns whether the server confirmed.
    static void deleteUpload(const std::shared_ptr<UploadEngine> &engine, const QString &connectionKey,
                             const QVTransport::DeletePart &part, DeleteOutcome::Finished finished = {});
    // The transport of the connection's type; empty (logged) when there is none.
    static std::shared_ptr<QVTransport> transportOf(const QVariantMap &connection);
};
