#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/contract/QVTransport.h"

#include <QString>

// The connection type "fwcloud": the service says where an upload goes and hands out short-lived S3 keys, the file
// goes straight to its S3 bucket with them, and the service sets the object's expiry. Deletes go through the
// service's API. There is no connection test: the check ends after "Credentials found...".
class QVFWCloudTransport : public QVTransport
{
public:
    static const ConnectorRules rules;

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the name relative to the account's prefix: a file, a landing page, or the page's folder, "/" and
    // the file.
    void deleteUpload(const DeleteTarget &target) override;
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

private:
    static void runDelete(const DeleteTarget &target);
};
