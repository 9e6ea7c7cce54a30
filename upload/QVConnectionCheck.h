#pragma once

#include "upload/DeleteOutcome.h"

#include <QString>

#include <memory>

class QVSSHUpload;

// The checks every connection test and remote delete passes before anything goes to a server (credentials,
// network, a running upload), and the hand-over to the transport of the connection's type. Both start from the main
// thread and return at once: the checks go on once the keyring has answered, and the transports move their
// blocking work elsewhere.
class QVConnectionCheck
{
public:
    // Reports only through "testProgressNotification".
    static void testConnection(const std::shared_ptr<QVSSHUpload> &engine, const QString &connectionKey);
    // target and fileName as the transport's delete needs them; noNetworkText is the informative text of the
    // no-network alert, which names the service. finished, when given, learns whether the server confirmed.
    static void deleteUpload(const std::shared_ptr<QVSSHUpload> &engine, const QString &connectionKey,
                             const QString &target, const QString &fileName, const QString &noNetworkText,
                             DeleteOutcome::Finished finished = {});
};
