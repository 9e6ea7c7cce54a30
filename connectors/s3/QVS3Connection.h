#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class QVS3Manager;

// The fields of an "s3" or "customs3" connection as its upload, test and delete read them, and the S3 client
// they all set up the same way.
class QVS3Connection
{
public:
    explicit QVS3Connection(const QVariantMap &connection);

    // "Amazon S3", or the server's own host for an S3-compatible server; every message names it.
    QString serverName() const;
    // "s3_bucket" without spaces, split at its first "/" into bucket and folder (empty when there is none).
    const QString &bucket() const { return m_bucket; }
    const QString &folder() const { return m_folder; }
    // The folder and "/", or nothing without a folder: what every object key begins with.
    QString folderPrefix() const;
    bool pathStyle() const;

    // A client with the connection's key, credentials, endpoint, bucket and switches; the storage class only for
    // uploads and tests.
    std::shared_ptr<QVS3Manager> makeClient(const QString &secret, bool withStorageClass) const;
    // Where public links begin: the alias when there is one, else the client's endpoint. Never ends in a key.
    QString linkBase(const QVS3Manager &client) const;

private:
    bool isCustomServer() const;
    bool flag(const QString &field) const;
    QString text(const QString &field) const;

    QVariantMap m_connection;
    QString m_bucket;
    QString m_folder;
};
