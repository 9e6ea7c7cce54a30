#pragma once

#include "platform/network/HttpRequest.h"
#include "platform/network/HttpResponse.h"

#include <QStringList>

#include <atomic>
#include <functional>

typedef void CURL;

// Blocking HTTP requests over libcurl, meant for worker threads; one request at a time per client.
// Bodies stream from their file, never held in memory whole. Redirects are not followed: callers see them.
// Replies are kept in memory, so a reply larger than its request's cap fails, as does one that does not end by its
// deadline.
class HttpClient
{
public:
    using UploadProgress = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Progress is reported on the calling thread whenever more of the body has been sent.
    HttpResponse send(const HttpRequest &request, const UploadProgress &progress = {});

    // From any thread: stops the running request and makes every later one fail at once.
    void abort();
    // Before sending: the same once *flag turns true. It is checked about once a second also while nothing moves,
    // so a request to a server that stopped reading ends too. The flag must outlive the requests.
    void setAbortFlag(const std::atomic_bool *flag);
    bool isAborted() const;

    // "host:port:connect-to-host:connect-to-port" entries for every client of the process, so tests can send
    // requests for real host names to loopback. An empty list ends the mapping.
    static void setConnectToForTesting(const QStringList &mappings);

private:
    CURL *m_curl = nullptr;
    std::atomic_bool m_aborted{false};
    const std::atomic_bool *m_abortFlag = nullptr;
};
