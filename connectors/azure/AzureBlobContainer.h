#pragma once

#include "connectors/azure/AzureSettings.h"
#include "platform/network/HttpClient.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QFile;

// A container of Azure Blob Storage reached with a shared access signature: block-blob uploads from a file, the blob's
// content type, and deletes. Every call blocks its thread. The signature is sent with each request and never shown:
// links, errors and logs carry the container's address only.
class AzureBlobContainer
{
public:
    // The unit of progress, and of the blocks of a file too large for one request.
    static constexpr qint64 blockSize = 1048576;
    // The most one Put Blob takes since the service version we send.
    static constexpr qint64 defaultSinglePutLimit = 5000 * blockSize;
    // The Blob service host suffix of the Azure public cloud.
    static inline const QString publicCloudSuffix = AzureSettings::azureBlobHostSuffix.defaultValue;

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

    // Up to the single-put limit the file streams in one request, and the file's MD5, taken while it is sent, must be
    // the one the service reports for the blob; a larger file goes in blocks with their MD5s, committed by a block list. Either
    // way a file that changes its size meanwhile leaves no blob.
    std::optional<Failure> uploadBlockBlob(const QString &blobName, const QString &path, const QString &contentType,
                                           const BlockProgress &progress = {});
    // Sets the content type again; the service clears the other properties it is not given.
    std::optional<Failure> setContentType(const QString &blobName, const QString &contentType);
    std::optional<Failure> deleteBlob(const QString &blobName);
    // From any thread: the running request stops and no later one starts.
    void cancelAllOperations();

    void setSinglePutLimitForTesting(qint64 bytes) { m_singlePutLimit = bytes; }

private:
    AzureBlobContainer(QString address, QString sas);

    QUrl requestUrl(const QString &blobName, const QString &query = {}) const;
    HttpRequest request(const QByteArray &method, const QUrl &url) const;
    std::optional<Failure> send(const HttpRequest &request);
    static QString blockId(qint64 index);
    std::optional<Failure> putBlob(const QString &blobName, const QString &path, qint64 size,
                                   const QString &contentType, const BlockProgress &progress);
    std::optional<Failure> putBlocks(const QString &blobName, QFile &file, qint64 size, const QString &contentType,
                                     const BlockProgress &progress);

    const QString m_address;
    const QString m_sas;  // the query without "?"
    HttpClient m_http;
    qint64 m_singlePutLimit = defaultSinglePutLimit;
};
