#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class HttpClient;
struct HttpResponse;

// The client side of Ferrywing's local endpoint: the version probe, the connection list and the upload of one
// file, the last two signed with the shared key. Callers check listener() first; each request then asks the kernel
// who took the very connection it is sent on, before a byte goes: the listener may have changed hands in between.
// Requests run on threads of their own. An upload is sent while it is made, chunked, with its signature, which
// needs all of it, in the trailer.
class EndpointClient : public QObject
{
    Q_OBJECT
public:
    // The answer's bytes (empty when none came) and, for a failed request, the reason.
    using Completion = std::function<void(const QByteArray &data, const QString &error)>;
    // Fills the buffer with the body's next bytes and returns their number: 0 at its end, -1 (the reason in *error)
    // when it cannot be had. Called on a thread of its own.
    using BodySource = std::function<qint64(char *buffer, qint64 capacity, QString *error)>;

    // Who takes connections on the endpoint's port. Another account may listen there before Ferrywing starts.
    enum class Listener { None, OwnUser, OtherUser };

    explicit EndpointClient(QString sharedKey, QObject *parent = nullptr);
    // Stops the running requests (a share cancelled while it is sent is not handed over) and waits for their threads.
    ~EndpointClient() override;

    // Asked of the kernel before each request: nothing goes to a listener that is not this user's. The other
    // account's user id goes to *owner.
    static Listener listener(uid_t *owner = nullptr);
    // The account that took the last connection refused because it is not this user's.
    std::optional<uid_t> refusedOwner() const;

    void status(Completion completion);
    void connections(Completion completion);
    // The time stamp of the body's end is the one signed.
    void upload(const QString &filename, const QString &connectionKey, BodySource source, Completion completion);

private:
    // Runs the request's work on a thread and completes on this object's.
    void run(std::function<HttpResponse(HttpClient &)> work, Completion completion);

    QString m_sharedKey;
    // Written by the requests' threads.
    std::atomic<std::int64_t> m_refusedOwner{-1};
    std::atomic_bool m_ending{false};
    // Joined, not left to end by themselves: a thread still ending while the program exits keeps its libraries'
    // per-thread state (OpenSSL's) past their clean-up.
    std::vector<std::thread> m_requests;
};
