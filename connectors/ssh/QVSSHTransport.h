#pragma once

#include "upload/contract/QVTransport.h"

#include <QString>

// The connection type "scp": files go by SCP into the connection's folder on the user's own SSH server, and the
// link is the connection's public base URL followed by the file's name. Every step runs on the low-priority pool
// over a session: connect, check the host key against the application's known-hosts file, authenticate with the key
// files of the record or the keychain password, then send, test or delete. Uploads leave their session in
// QVSSHSessionPool for the next upload with the same credentials, which checks the host key again and goes on.
class QVSSHTransport : public QVTransport
{
public:
    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &target) override;
    void deleteUpload(const DeleteTarget &target) override;
    // Opens a session for the upload on its way and leaves it in QVSSHSessionPool.
    void prepare(const QVariantMap &connection) override;
    // The record's "uploadedTo": the file, or the folder of a landing page with everything in it.
    QList<DeletePart> deleteParts(const QVariantMap &record) const override;
    QString noNetworkText(const QVariantMap &connection) const override;

    // base + "/" + name, without doubling a "/" that ends base.
    static QString joinLink(const QString &base, const QString &name);
    // The record's "url": the link with the characters that may not stand in an address percent-escaped as UTF-8.
    static QString escapedLink(const QString &link);

private:
    static void runUpload(TransportJob &job);
    static void runTest(TestAndDeleteFrame &frame, const QVariantMap &connection);
    static void runDelete(const DeleteTarget &target);
};
