#pragma once

#include "connectors/s3api/QVS3RequestSerializer.h"
#include "platform/base/Error.h"
#include "platform/network/HttpResponse.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class HttpClient;
struct HttpRequest;

// The S3 client: sends signed object requests on a worker thread and reports on the main thread.
// Operations return at once; their callbacks may outlive the client.
class QVS3Manager
{
public:
    using Progress = std::function<void(qint64 bytesWritten, qint64 totalBytesWritten, qint64 totalBytesExpected)>;
    using Success = std::function<void(const HttpResponse &response)>;
    using Failure = std::function<void(const Error &error)>;

    static inline const QString regionNotification = QStringLiteral("updateS3RegionForCurrentConnection");
    static inline const QString redirectErrorDomain = QStringLiteral("s3error");
    static constexpr int redirectErrorCode = 42;

    QVS3Manager();
    QVS3Manager(const QString &accessKey, const QString &secret);
    ~QVS3Manager();
    QVS3Manager(const QVS3Manager &) = delete;
    QVS3Manager &operator=(const QVS3Manager &) = delete;

    QVS3RequestSerializer &requestSerializer();
    // The serializer's endpoint, as it is now.
    QUrl baseURL() const;

    // The connection the operations are for; a region hint names it.
    void setConnectionKey(const QString &key);

    // Streams the file to the key. A refusal naming another region's endpoint (HTTP 301) fails with
    // redirectErrorDomain and posts regionNotification (S3Events) with the endpoint host and the connection key.
    void putObjectWithFile(const QString &path, const QString &destinationPath, Progress progress, Success success,
                           Failure failure);
    void deleteObjectWithPath(const QString &path, Success success, Failure failure);
    void enqueueS3RequestOperationWithMethod(const QByteArray &method, const QString &path, Success success,
                                             Failure failure);

    // Every operation still running or waiting fails once with a cancellation error.
    void cancelAllOperations();
    // The same for every operation started from now on, once *flag turns true, also while the server takes
    // nothing and no progress comes in. The flag must outlive the operations.
    void setAbortFlag(const std::atomic_bool *flag);

private:
    struct Operations;

    QString URLStringForPath(const QString &path) const;
    void enqueue(const HttpRequest &request, Progress progress, std::function<void(const HttpResponse &)> completion);

    QVS3RequestSerializer m_requestSerializer;
    std::shared_ptr<Operations> m_operations;
    const std::atomic_bool *m_abortFlag = nullptr;
    QString m_connectionKey;
};
