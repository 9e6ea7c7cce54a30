/*
 * Sends signed S3 object requests (a file upload, a delete, or any method on a key) from a
 * low-priority worker and hands progress and the outcome to the main thread. Each operation builds
 * and signs its request with the serializer on the calling thread. enqueue then creates an
 * HttpClient, registers it in the shared Operations list and sends it from a worker, which
 * unregisters it once the send returns. Operations is held by shared_ptr and captured by every
 * worker, so cancelAllOperations can abort transfers in flight and workers can still unregister
 * after the manager is destroyed. An upload refused with HTTP 301 becomes a region hint posted
 * through S3Events, followed by a redirect error.
 */
#include "connectors/s3api/QVS3Manager.h"

#include "connectors/s3api/S3Events.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpClient.h"
#include "platform/base/Log.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <vector>

// The transfers in flight, shared with the workers so that a cancel reaches them even after the client is gone.
struct QVS3Manager::Operations
{
    // Guards running: add runs on the calling thread, remove on workers, and abortAll on whichever
    // thread cancels.
    std::mutex mutex;
    // The worker lambda also holds each client, so dropping it from this list never destroys a
    // client in the middle of a send.
    std::vector<std::shared_ptr<HttpClient>> running;

    void add(const std::shared_ptr<HttpClient> &client)
    {
        std::lock_guard lock(mutex);
        running.push_back(client);
    }

    void remove(const std::shared_ptr<HttpClient> &client)
    {
        std::lock_guard lock(mutex);
        // Each client is added once, so this drops exactly its one entry.
        std::erase(running, client);
    }

    void abortAll()
    {
        std::lock_guard lock(mutex);
        // Nothing is removed here. Each worker removes its own client after send returns with the
        // result the abort produced.
        for (const auto &client : running)
            client->abort();
    }
};

namespace {

// Only Amazon's own S3 hosts are taken from a redirect: a connection's region must not be steered elsewhere.
bool isAmazonS3Host(const QString &host)
{
    // Built once. The host must start with "s3", followed by dotted or dashed labels:
    // "s3.eu-west-3.amazonaws.com" and "s3-us-west-2.amazonaws.com" match, but
    // "bucket.s3.amazonaws.com" does not.
    static const QRegularExpression pattern(
        QStringLiteral("^s3([.-][a-z0-9-]+)*\\.amazonaws\\.com(\\.cn)?$"));
    return pattern.match(host).hasMatch();
}

// The endpoint host a 301 answer names, without the bucket's label; empty when it names none we accept.
QString redirectEndpoint(const QByteArray &body, const QString &bucket)
{
    // Capture 2 is the text between "Endpoint>" and "</Endpoint". For example,
    // "<Endpoint>b.s3-eu-west-1.amazonaws.com</Endpoint>" yields "b.s3-eu-west-1.amazonaws.com".
    static const QRegularExpression endpoint(QStringLiteral("(.*)Endpoint>(.*)</Endpoint(.*)"));
    const QRegularExpressionMatch match = endpoint.match(QString::fromUtf8(body));
    if (!match.hasMatch())
        return {};
    QString host = match.captured(2);
    // Stripping "b." leaves "s3-eu-west-1.amazonaws.com", which then passes the host check.
    // Without a bucket, the host is checked as captured.
    if (!bucket.isEmpty())
        host.remove(bucket + '.');
    return isAmazonS3Host(host) ? host : QString();
}

// Turns one failed upload response into exactly one call of failure, either a redirect error or
// the response's own error.
void reportUploadFailure(const HttpResponse &response, const QString &bucket, const QString &oldRegion,
                         const QString &connectionKey, const QVS3Manager::Failure &failure)
{
    // An aborted transfer is never read as a redirect, even if a 301 status was recorded.
    if (response.statusCode == 301 && !response.aborted) {
        FW_LOG_INFO(QStringLiteral("301, trying to reroute request..."));
        const QString newRegion = redirectEndpoint(response.body, bucket);
        if (!newRegion.isEmpty()) {
            FW_LOG_INFO(QStringLiteral("old endpoint: %1").arg(oldRegion));
            FW_LOG_INFO(QStringLiteral("new endpoint: %1").arg(newRegion));
            // Posted before failure runs. Delivery is synchronous, so observers have already
            // updated the connection when the caller sees the error.
            S3Events::updateS3RegionForCurrentConnection(newRegion, connectionKey);
            failure({QVS3Manager::redirectErrorDomain, QVS3Manager::redirectErrorCode,
                     QStringLiteral("Amazon S3 advised to use another region for this bucket: %1\n"
                                    "Please try again with the given region.")
                         .arg(newRegion)});
            return;
        }
        // A 301 with no acceptable endpoint passes on the response's own error, without the
        // logging below.
        failure(response.error());
        return;
    }
    // Every other failure logs the body, the error and the status line before reporting.
    const Error error = response.error();
    FW_LOG_ERROR(QString::fromUtf8(response.body));
    FW_LOG_ERROR(QStringLiteral("error: %1").arg(error.description));
    FW_LOG_ERROR(QStringLiteral("response: %1 %2").arg(response.statusCode).arg(response.reasonPhrase));
    failure(error);
}

}

// One Operations per manager; every worker shares it through this pointer.
QVS3Manager::QVS3Manager() : m_operations(std::make_shared<Operations>())
{
}

QVS3Manager::QVS3Manager(const QString &accessKey, const QString &secret) : QVS3Manager()
{
    // Without keys, the serializer leaves requests unsigned.
    m_requestSerializer.setAccessKeyID(accessKey, secret);
}

QVS3Manager::~QVS3Manager() = default;

QVS3RequestSerializer &QVS3Manager::requestSerializer()
{
    return m_requestSerializer;
}

void QVS3Manager::setConnectionKey(const QString &key)
{
    m_connectionKey = key;
}

QUrl QVS3Manager::baseURL() const
{
    return m_requestSerializer.endpointURL();
}

// The file is read once on the calling thread to hash it for the signature, before anything is
// queued.
void QVS3Manager::putObjectWithFile(const QString &path, const QString &destinationPath, Progress progress,
                                    Success success, Failure failure)
{
    // An unreadable file fails in the transfer, through the failure callback like any other failure.
    FW_LOG_INFO(QStringLiteral("### Using url: %1").arg(m_requestSerializer.endpointURL().toString()));

    // requestWithMethod already signs, but at that point there is no body file yet.
    HttpRequest request = m_requestSerializer.requestWithMethod("PUT", URLStringForPath(destinationPath));
    request.bodyFile = path;
    // Signing again covers the file's hash. signV4 drops the earlier Authorization first, so the
    // old value is not signed in.
    request = m_requestSerializer.requestBySettingAuthorizationHeadersForRequest(request);

    // Bucket, region and connection key are copied now, so later changes to the serializer or the
    // key do not alter how this upload's 301 is reported.
    enqueue(request, std::move(progress),
            [success = std::move(success), failure = std::move(failure), bucket = m_requestSerializer.bucket(),
             region = m_requestSerializer.region(), connectionKey = m_connectionKey](const HttpResponse &response) {
                // Either callback may be empty; an empty one is skipped.
                if (response.succeeded()) {
                    if (success)
                        success(response);
                } else if (failure) {
                    reportUploadFailure(response, bucket, region, connectionKey, failure);
                }
            });
}

void QVS3Manager::deleteObjectWithPath(const QString &path, Success success, Failure failure)
{
    enqueueS3RequestOperationWithMethod("DELETE", path, std::move(success), std::move(failure));
}

void QVS3Manager::enqueueS3RequestOperationWithMethod(const QByteArray &method, const QString &path,
                                                      Success success, Failure failure)
{
    // Signed once with no body, so the payload hash is that of empty data. These operations send
    // no progress.
    const HttpRequest request = m_requestSerializer.requestWithMethod(method, URLStringForPath(path));
    enqueue(request, {},
            [success = std::move(success), failure = std::move(failure)](const HttpResponse &response) {
                if (response.succeeded()) {
                    if (success)
                        success(response);
                } else if (failure) {
                    failure(response.error());
                }
            });
}

void QVS3Manager::cancelAllOperations()
{
    // Reaches only clients still registered; operations that already returned are untouched.
    m_operations->abortAll();
}

void QVS3Manager::setAbortFlag(const std::atomic_bool *flag)
{
    // Only clients created by enqueue after this call get the flag; a null pointer means no flag.
    m_abortFlag = flag;
}

QString QVS3Manager::URLStringForPath(const QString &path) const
{
    // Keys are appended as path components: everything but unreserved characters and "/" is escaped, so the
    // path on the wire is the one both signatures cover.
    return baseURL().toString(QUrl::FullyEncoded) + '/' + QString::fromLatin1(path.toUtf8().toPercentEncoding("/"));
}

void QVS3Manager::enqueue(const HttpRequest &request, Progress progress,
                          std::function<void(const HttpResponse &)> completion)
{
    auto client = std::make_shared<HttpClient>();
    client->setAbortFlag(m_abortFlag);
    // Registered before dispatch, so a cancel right after the call also reaches an operation still
    // waiting for a worker.
    m_operations->add(client);
    Dispatch::global(Dispatch::Priority::Low, [operations = m_operations, client, request,
                                               progress = std::move(progress), completion = std::move(completion)] {
        // lastSent lives in this worker call, and reportProgress captures it by reference. That
        // holds because send runs synchronously below, while the main-thread lambda gets copies.
        qint64 lastSent = 0;
        HttpClient::UploadProgress reportProgress;
        if (progress) {
            reportProgress = [&lastSent, &progress](qint64 sent, qint64 total) {
                // Callbacks at 32768 and then 65536 of 100000 bytes give progress(32768, 32768,
                // 100000) and then progress(32768, 65536, 100000).
                const qint64 step = sent - lastSent;
                lastSent = sent;
                Dispatch::main([progress, step, sent, total] { progress(step, sent, total); });
            };
        }
        const HttpResponse response = client->send(request, reportProgress);
        // Unregistered before the completion is posted, so a later cancel no longer touches this
        // client.
        operations->remove(client);
        // Runs on the main thread even if the manager is gone, since the lambda holds its own
        // Operations and callbacks.
        Dispatch::main([completion, response] { completion(response); });
    });
}
