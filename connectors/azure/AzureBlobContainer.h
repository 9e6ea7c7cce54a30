#pragma once

#include "platform/HttpClient.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// A container of Azure Blob Storage reached with a shared access signature: block-blob uploads from a file in blocks
// of 1 MiB with their MD5s, the blob's content type, and deletes. Every call blocks its thread. The signature is
// sent with each request and never shown: links, errors and logs carry the container's address only.
class AzureBlobContainer
{
public:
    static constexpr qint64 blockSize = 1048576;
    // The Blob service host suffix of the Azure public cloud.
    static inline const QString publicCloudSuffix = QStringLiteral("blob.core.windows.net");

    struct Failure
    {
        QString description;
        // The service's own words from its error reply; empty when it sent none.
        QString message;

        QString shownText() const { return message.isEmpty() ? description : message; }
    };

    // After each block: the estimated number of blocks and the number sent so far.
    using BlockProgress = std::function<void(qint64 estimatedBlocks, qint64 blocksSent)>;

    // "https://<account>.<suffix>/<container><sas>"; the SAS is appended as it is stored.
    static QString containerUrl(const QString &account, const QString &container, const QString &sas,
                                const QString &suffix = publicCloudSuffix);
    // nullptr with the failure when the URL is not an HTTPS container address with a signature, or its account or
    // container name is not one Azure allows.
    static std::shared_ptr<AzureBlobContainer> fromUrl(const QString &url, Failure *failure);

    // Scheme, account host and "/<container>", without the signature.
    const QString &primaryAddress() const { return m_address; }
    // The blob's public address: the container's, "/" and the name escaped as a path.
    QString linkFor(const QString &blobName) const;

    std::optional<Failure> uploadBlockBlob(const QString &blobName, const QString &path, const QString &contentType,
                                           const BlockProgress &progress = {});
    // Sets the content type again; the service clears the other properties it is not given.
    std::optional<Failure> setContentType(const QString &blobName, const QString &contentType);
    std::optional<Failure> deleteBlob(const QString &blobName);
    // From any thread: the running request stops and no later one starts.
    void cancelAllOperations();

private:
    AzureBlobContainer(QString address, QString sas);

    QUrl requestUrl(const QString &blobName, const QString &query = {}) const;
    HttpRequest request(const QByteArray &method, const QUrl &url) const;
    std::optional<Failure> send(const HttpRequest &request);
    static QString blockId(qint64 index);

    const QString m_address;
    const QString m_sas;  // the query without "?"
    HttpClient m_http;
};
