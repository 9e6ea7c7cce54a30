#pragma once

#include "connectors/ConnectorRules.h"
#include "core/CoreStrings.h"
#include "upload/contract/QVTransport.h"

#include <QString>

// The connection type "drive": files go into the application folder of the user's Google Drive and are shared with
// anyone who has their link. Never a landing page, and the link is copied only once the file is shared. Each step
// blocks a worker thread of its own with one client.
class QVGoogleDriveTransport : public QVTransport
{
public:
    static const ConnectorRules rules;

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the Drive file's identifier.
    void deleteUpload(const DeleteTarget &target) override;
    // The file by its identifier, the record's "driveIdentifier".
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

    // The record key this transport adds to an upload's record.
    static inline const QString fileIdKey = QStringLiteral("driveIdentifier");

private:
    static void runTest(const ConnectionTarget &target);
    static void runDelete(const DeleteTarget &target);
};
