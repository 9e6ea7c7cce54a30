/*
 * Sends one HTTP request at a time through a reused curl easy handle. send builds a Transfer that
 * holds the request's body (a callback, an opened file or bytes in memory), the response being
 * filled and the limits. It sets curl's options with that Transfer as the data of every callback,
 * then runs curl_easy_perform. readBody feeds the body, writeHeader and writeBody fill the
 * response while keep caps its size, and reportProgress applies aborts and the reply deadline and
 * reports upload progress. checkConnection lets the request refuse a connection before anything is
 * sent, and host mappings for tests are kept for the whole process behind a mutex.
 */
#include "platform/network/HttpClient.h"

#include "platform/base/Log.h"

#include <QFile>
#include <QMutex>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Size in bytes of curl's upload buffer, 512 KiB.
constexpr long uploadBufferSize = 512 * 1024;
// Names the certificate file of a test CA that only the test runs trust; verification itself stays on.
constexpr const char *testCaVariable = "FERRYWING_TEST_CA_FILE";

// Shared by every client: setConnectToForTesting writes them, and each send copies them into its
// own list under the same lock.
QMutex connectToMutex;
QStringList connectToMappings;

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

QString readErrorText(const QFile &file)
{
    return QStringLiteral("Unable to read %1: %2").arg(file.fileName(), file.errorString());
}

// The state one transfer shares with curl's callbacks.
struct Transfer
{
    using Clock = std::chrono::steady_clock;

    // The Transfer keeps references to the request's callbacks, the progress function and the
    // response, so all of them must outlive the curl_easy_perform that uses it.
    Transfer(const HttpClient &client, const HttpClient::UploadProgress &progress, HttpResponse &response,
             const HttpRequest &request)
        : client(client),
          progress(progress),
          response(response),
          memoryBody(request.body),
          source(request.bodySource),
          trailers(request.trailers),
          watchBody(request.watchBody),
          checkConnection(request.checkConnection),
          bodyTotal(request.bodyLength()),
          replyDeadline(request.replyDeadlineSeconds),
          maximumReplySize(request.maximumReplySize)
    {
    }

    // False, with the reason kept, once the reply outgrows the cap.
    bool keep(size_t size)
    {
        // Header and body bytes both count. With a 10 MiB cap, a reply that reaches 10485761 bytes
        // stops here and the message names 10 MiB; the division rounds down.
        received += static_cast<qint64>(size);
        if (received <= maximumReplySize)
            return true;
        stopReason = QStringLiteral("The server's reply is larger than %1 MiB").arg(maximumReplySize / (1024 * 1024));
        return false;
    }

    const HttpClient &client;
    const HttpClient::UploadProgress &progress;
    HttpResponse &response;
    QFile file;
    QByteArray memoryBody;
    qint64 memoryOffset = 0;
    const std::function<qint64(char *, qint64, QString *)> &source;
    const std::function<HttpHeaders()> &trailers;
    bool sourceEnded = false;
    const std::function<bool(const char *, qint64)> &watchBody;
    const std::function<bool(const sockaddr *, const sockaddr *, QString *)> &checkConnection;
    qint64 bodyTotal = 0;
    qint64 handedOver = 0;
    qint64 lastReported = 0;
    QString readError;
    const std::chrono::seconds replyDeadline;
    const qint64 maximumReplySize;
    std::optional<Clock::time_point> replyStart;  // once the body has been sent
    qint64 received = 0;
    QString stopReason;  // why the client stopped the request
};

// The file's next bytes, never more than the length the request announced; -1 with the reason kept when the file
// cannot be read or ends sooner.
qint64 readFile(Transfer &transfer, char *buffer, qint64 capacity)
{
    // Reading stops at the announced length even when the file has grown: a 100-byte body read
    // from a file now 150 bytes long hands over only the first 100.
    const qint64 wanted = qMin(capacity, transfer.bodyTotal - transfer.handedOver);
    const qint64 read = wanted > 0 ? transfer.file.read(buffer, wanted) : 0;
    if (read < 0)
        transfer.readError = readErrorText(transfer.file);
    else if (read == 0 && wanted > 0)
        transfer.readError = QStringLiteral("%1 ended before all of it was sent").arg(transfer.file.fileName());
    else
        return read;
    return -1;
}

size_t readBody(char *buffer, size_t size, size_t count, void *data)
{
    auto *transfer = static_cast<Transfer *>(data);
    if (transfer->client.isAborted())
        return CURL_READFUNC_ABORT;
    // Each branch returns 0 at the end of its data; for a source that also sets sourceEnded, which
    // reportProgress uses to start the reply clock.
    const qint64 capacity = static_cast<qint64>(size * count);
    qint64 length = 0;
    if (transfer->source) {
        length = transfer->source(buffer, capacity, &transfer->readError);
        if (length < 0)
            return CURL_READFUNC_ABORT;
        transfer->sourceEnded = length == 0;
    } else if (transfer->file.isOpen()) {
        length = readFile(*transfer, buffer, capacity);
        if (length < 0)
            return CURL_READFUNC_ABORT;
    } else {
        // Copies from where the previous call left off; once memoryOffset reaches the size, length
        // is 0 and curl ends the upload.
        length = qMin(capacity, transfer->memoryBody.size() - transfer->memoryOffset);
        std::memcpy(buffer, transfer->memoryBody.constData() + transfer->memoryOffset, static_cast<size_t>(length));
        transfer->memoryOffset += length;
    }
    transfer->handedOver += length;
    // watchBody sees every piece handed to curl and can refuse the body partway; handedOver
    // already counts the refused piece.
    if (length > 0 && transfer->watchBody && !transfer->watchBody(buffer, length)) {
        transfer->stopReason = QStringLiteral("The request's body was refused while it was sent");
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(length);
}

size_t writeBody(char *buffer, size_t size, size_t count, void *data)
{
    auto *transfer = static_cast<Transfer *>(data);
    // Returning a count other than the one given makes curl end the transfer with a write error,
    // and stopReason then explains it.
    if (!transfer->keep(size * count))
        return 0;
    transfer->response.body.append(buffer, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t writeHeader(char *buffer, size_t size, size_t count, void *data)
{
    auto *transfer = static_cast<Transfer *>(data);
    if (!transfer->keep(size * count))
        return 0;
    const QByteArray line = QByteArray(buffer, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after an interim 1xx answer) starts the header fields afresh.
        transfer->response.headers = {};
        // For "HTTP/1.1 404 Not Found" the parts after the code give "Not Found"; a status line
        // with no text after the code leaves the phrase empty.
        const QList<QByteArray> parts = line.split(' ');
        transfer->response.reasonPhrase = QString::fromLatin1(parts.mid(2).join(' '));
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Lines without a colon, such as the blank line that ends the headers, are ignored, and so
        // is a line whose colon comes first and leaves no name.
        transfer->response.headers.append(QString::fromLatin1(line.left(colon).trimmed()),
                                          QString::fromUtf8(line.mid(colon + 1).trimmed()));
    }
    return size * count;
}

int reportProgress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto *transfer = static_cast<Transfer *>(data);
    if (transfer->client.isAborted())
        return 1;
    const Transfer::Clock::time_point now = Transfer::Clock::now();
    // With a streamed body the total does not mark its end, so sourceEnded decides. For a GET with
    // bodyTotal 0, uploaded 0 already counts as sent, so the deadline runs from the first
    // callback.
    const bool bodySent = transfer->source ? transfer->sourceEnded : uploaded >= transfer->bodyTotal;
    if (!transfer->replyStart && bodySent)
        transfer->replyStart = now;
    // A non-zero return makes curl stop the transfer.
    if (transfer->replyStart && now - *transfer->replyStart > transfer->replyDeadline) {
        transfer->stopReason =
            QStringLiteral("The server's reply did not end within %1 seconds").arg(transfer->replyDeadline.count());
        return 1;
    }
    // Reported only when the uploaded count changed and the total is above 0, so repeated calls
    // with no change send nothing.
    if (transfer->progress && uploaded != transfer->lastReported && transfer->bodyTotal > 0) {
        transfer->lastReported = uploaded;
        transfer->progress(uploaded, transfer->bodyTotal);
    }
    return 0;
}

// An address and port as curl reports one end of its connection; AF_UNSPEC when the text is no address.
sockaddr_storage socketAddress(const char *address, int port)
{
    // Zero-filled, so text that is no IPv4 or IPv6 address leaves the family at 0, AF_UNSPEC.
    sockaddr_storage storage = {};
    auto *ipv4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET, address, &ipv4->sin_addr) == 1) {
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(static_cast<quint16>(port));
    } else if (inet_pton(AF_INET6, address, &ipv6->sin6_addr) == 1) {
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(static_cast<quint16>(port));
    }
    return storage;
}

int checkConnection(void *data, char *peerAddress, char *localAddress, int peerPort, int localPort)
{
    auto *transfer = static_cast<Transfer *>(data);
    const sockaddr_storage local = socketAddress(localAddress, localPort);
    const sockaddr_storage peer = socketAddress(peerAddress, peerPort);
    // The check gets the local end first and the peer second, and writes its reason straight into
    // stopReason when it refuses.
    if (transfer->checkConnection(reinterpret_cast<const sockaddr *>(&local), reinterpret_cast<const sockaddr *>(&peer),
                                  &transfer->stopReason))
        return CURL_PREREQFUNC_OK;
    return CURL_PREREQFUNC_ABORT;
}

int addTrailers(curl_slist **list, void *data)
{
    const auto *transfer = static_cast<const Transfer *>(data);
    const HttpHeaders trailer = transfer->trailers();
    // Called when a chunked body ends; each field becomes one "Name: value" trailer line.
    for (const auto &[name, value] : trailer.fields())
        *list = curl_slist_append(*list, (name.toUtf8() + ": " + value.toUtf8()).constData());
    return CURL_TRAILERFUNC_OK;
}

Slist headerList(const HttpRequest &request)
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : request.headers.fields()) {
        // "Name;" is curl's way to send a field with an empty value; "Name:" would remove it.
        const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
        list = curl_slist_append(list, line.constData());
    }
    // A body that comes from a source callback is always sent chunked.
    if (request.bodySource)
        list = curl_slist_append(list, "Transfer-Encoding: chunked");
    if (!request.headers.contains(QStringLiteral("Expect")))
        list = curl_slist_append(list, "Expect:");  // no 100-continue round trip before the body
    return Slist(list);
}

Slist connectToList()
{
    QMutexLocker locker(&connectToMutex);
    curl_slist *list = nullptr;
    // std::as_const keeps the loop from detaching the shared list while it is read.
    for (const QString &mapping : std::as_const(connectToMappings))
        list = curl_slist_append(list, mapping.toUtf8().constData());
    return Slist(list);
}

bool sendsBody(const HttpRequest &request)
{
    // PUT, POST and PATCH count as sending a body even when it is empty, so send sets them up as
    // uploads.
    return request.bodySource || request.hasBodyFile() || !request.body.isEmpty() || request.method == "PUT"
           || request.method == "POST" || request.method == "PATCH";
}

}

HttpClient::HttpClient()
{
    // curl_global_init is not thread-safe, so call_once runs it a single time however many clients
    // are made, on whatever threads.
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // A null handle is kept; send then answers with CURLE_FAILED_INIT instead of using it.
    m_curl = curl_easy_init();
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(m_curl);
}

void HttpClient::abort()
{
    m_aborted = true;
}

void HttpClient::setAbortFlag(const std::atomic_bool *flag)
{
    m_abortFlag = flag;
}

bool HttpClient::isAborted() const
{
    // Either this client's own abort() or the shared flag, when one is set, stops the request;
    // curl's callbacks check both.
    return m_aborted || (m_abortFlag && *m_abortFlag);
}

void HttpClient::setConnectToForTesting(const QStringList &mappings)
{
    QMutexLocker locker(&connectToMutex);
    connectToMappings = mappings;
}

HttpResponse HttpClient::send(const HttpRequest &request, const UploadProgress &progress)
{
    HttpResponse response;
    // An abort before the request starts returns at once with only aborted set.
    if (isAborted()) {
        response.aborted = true;
        return response;
    }
    if (!m_curl) {
        response.transportError = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        response.transportCode = CURLE_FAILED_INIT;
        return response;
    }
    Transfer transfer(*this, progress, response, request);
    if (request.hasBodyFile()) {
        transfer.file.setFileName(request.bodyFile);
        // A body file that cannot be opened is reported as a read error before curl is touched.
        if (!transfer.file.open(QIODevice::ReadOnly)) {
            response.transportError = readErrorText(transfer.file);
            response.transportCode = CURLE_READ_ERROR;
            return response;
        }
    }

    // Clears every option the previous request set on the reused handle, while curl keeps its
    // connections and caches.
    curl_easy_reset(m_curl);
    // The buffer, url and both lists stay in scope until curl_easy_perform returns, as curl uses
    // them during the transfer.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toEncoded();
    const Slist headers = headerList(request);
    const Slist connectTo = connectToList();
    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PATH_AS_IS, 1L);
    // With no signals curl can run on any thread; name resolution then gets no alarm()-based
    // timeout.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(m_curl, CURLOPT_CONNECT_TO, connectTo.get());
    const QByteArray testCa = qgetenv(testCaVariable);
    if (!testCa.isEmpty())
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, testCa.constData());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeoutSeconds));
    // A stall timeout: with timeoutSeconds 30, a transfer that moves less than 1 byte per second
    // for 30 seconds fails.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeoutSeconds));
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &transfer);
    if (request.checkConnection) {
        curl_easy_setopt(m_curl, CURLOPT_PREREQFUNCTION, checkConnection);
        curl_easy_setopt(m_curl, CURLOPT_PREREQDATA, &transfer);
    }
    if (request.method == "HEAD") {
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    } else if (sendsBody(request)) {
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferSize);
        curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.bodyTotal));
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, &transfer);
        if (request.trailers) {
            curl_easy_setopt(m_curl, CURLOPT_TRAILERFUNCTION, addTrailers);
            curl_easy_setopt(m_curl, CURLOPT_TRAILERDATA, &transfer);
        }
    }
    // CURLOPT_UPLOAD on its own would send PUT, so every method but GET and HEAD is named
    // outright.
    if (request.method != "GET" && request.method != "HEAD")
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, request.method.constData());

    const CURLcode result = curl_easy_perform(m_curl);
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int>(status);
    if (result != CURLE_OK) {
        response.aborted = isAborted();
        response.transportCode = result;
        // The most specific reason wins: a body read error, then the client's own stop reason,
        // then curl's detailed message, and last the generic text for the code.
        response.transportError = !transfer.readError.isEmpty()  ? transfer.readError
                                  : !transfer.stopReason.isEmpty() ? transfer.stopReason
                                  : errorBuffer[0]                 ? QString::fromUtf8(errorBuffer)
                                                                   : QString::fromUtf8(curl_easy_strerror(result));
        // The address's query and path may hold keys and tokens: only the host is named.
        if (!transfer.stopReason.isEmpty())
            FW_LOG_ERROR(QStringLiteral("A request to %1 was stopped: %2").arg(request.url.host(), transfer.stopReason));
    }
    return response;
}
