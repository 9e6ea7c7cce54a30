#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/contract/QVTransport.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class AzureBlobContainer;

// The connection type "azure": files go to block blobs in one container of Azure Blob Storage, reached with the
// connection's shared access signature, and are linked by the blob's address. The links are known before any byte
// is sent. An abort does not stop a running transfer; it only silences its end.
class QVAzureTransport : public QVTransport
{
public:
    static const ConnectorRules rules;

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the blob's name.
    void deleteUpload(const DeleteTarget &target) override;
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

    // The container of a connection with its signature; nullptr (logged) when it cannot be made.
    static std::shared_ptr<AzureBlobContainer> container(const QVariantMap &connection, QString *failure);

private:
    static void runTest(const ConnectionTarget &target);
    static void runDelete(const DeleteTarget &target);
};
