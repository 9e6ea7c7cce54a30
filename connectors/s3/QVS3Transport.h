#pragma once

#include "upload/contract/QVTransport.h"

#include <QString>
#include <QVariantMap>

// The connection types "s3" (Amazon S3) and "customs3" (an S3-compatible server): files go to an object in the
// connection's bucket, under its folder when "s3_bucket" names one, and are readable by everybody through the
// bucket's endpoint or the connection's alias. Each step uses a client of its own; the client answers on the main
// thread, where the steps then continue.
class QVS3Transport : public QVTransport
{
public:
    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    // target is the object key of the history record; a bare "uploadedTo" is looked for under the connection's
    // folder.
    void deleteUpload(const DeleteTarget &target) override;
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    // Names the connection's server.
    QString noNetworkText(const QVariantMap &connection) const override;

private:
    static void runTest(const ConnectionTarget &target);
    static void runDelete(const DeleteTarget &target);
};
