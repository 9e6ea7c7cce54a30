#pragma once

#include "connectors/ConnectorRules.h"
#include "core/CoreStrings.h"
#include "upload/contract/QVTransport.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QVB2Client;

// The connection type "b2": files go to the connection's Backblaze B2 bucket and are linked through the account's
// download host, or "https://" and the connection's alias. The links are known only once B2 has stored the file.
// Each step blocks a worker thread of its own with one client.
class QVB2Transport : public QVTransport
{
public:
    static const ConnectorRules rules;

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the B2 file id ("b2_fileId" or "b2_landingPageId"), fileName its B2 name.
    void deleteUpload(const DeleteTarget &target) override;
    // The landing page's file version first when the upload has one, then the file's.
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

    // The record keys this transport adds to an upload's record.
    static inline const QString fileIdKey = QStringLiteral("b2_fileId");
    static inline const QString fileNameKey = QStringLiteral("b2_fileName");
    static inline const QString landingPageIdKey = QStringLiteral("b2_landingPageId");
    static inline const QString landingPageNameKey = QStringLiteral("b2_landingPageName");

private:
    static void runTest(const ConnectionTarget &target);
    static void runDelete(const DeleteTarget &target);
};
