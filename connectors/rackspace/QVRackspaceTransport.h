#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/contract/QVTransport.h"

// The connection type "rackspace": files go to one CDN-enabled container of a Rackspace Cloud Files account and are
// linked through the container's CDN address or the connection's alias. Every operation authenticates anew and
// finds the container before it stores or deletes. Each step blocks a worker thread of its own with one client.
class QVRackspaceTransport : public QVTransport
{
public:
    static const ConnectorRules rules;

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the object's name in the container.
    void deleteUpload(const DeleteTarget &target) override;
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

private:
    static void runTest(const ConnectionTarget &target);
    static void runDelete(const DeleteTarget &target);
};
