/*
 * Serves HTTP on the loopback addresses through libmicrohttpd, with one daemon per address family.
 * The daemons share the handler, the connection watch and the refusal log through a
 * LoopbackDaemon. Peers that are not this user's are refused before any request is read, and the
 * watch is told of each connection's start and end, head, body pieces and answer. For each
 * request, handleRequest checks the header fields, then asks the handler for either a whole reply
 * or a BodyReceiver, which gets the body piece by piece and ends with the trailers. Every reply
 * closes its connection, and listen replaces any earlier daemons.
 */
#include "platform/network/LoopbackHttpServer.h"

#include "platform/base/Log.h"
#include "platform/network/LoopbackSocketOwner.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Each connection's memory, which the request line and headers must fit. libmicrohttpd maps and zeroes a larger one
// for every connection, which made each short request cost half a millisecond; a body's pieces are small as a result.
constexpr size_t connectionMemory = 32 * 1024;
constexpr int listenBacklog = 64;
constexpr unsigned badRequestStatus = 400;
constexpr unsigned highestPort = 65535;
constexpr std::chrono::seconds refusalLogInterval{60};

// What the server keeps of one request between the calls for its body.
struct RequestState
{
    // Owned by the state that requestEnded deletes, so the receiver lives from the head's call
    // through every call for a body piece.
    std::unique_ptr<LoopbackHttpServer::BodyReceiver> receiver;
};

// The header fields of a request, with the fields counted that it may carry once only: a later one would replace
// the first, and a server or proxy in between may have taken the other.
struct Headers
{
    QMap<QByteArray, QByteArray> fields;
    // Counted separately because the map keeps one value per name, which would hide a repeat.
    int hosts = 0;
    int lengths = 0;

    // RFC 9112 6.3: two lengths, or a length beside a transfer coding, leave the end of the body open to dispute.
    bool ambiguous() const
    {
        return hosts > 1 || lengths > 1 || (lengths > 0 && fields.contains("transfer-encoding"));
    }
};

MHD_Result collectHeader(void *headers, MHD_ValueKind, const char *name, const char *value)
{
    auto *collected = static_cast<Headers *>(headers);
    // Names are lowercased so that the counts and lookups ignore case; QMap::insert replaces, so a
    // repeated field keeps its last value.
    const QByteArray lowerName = QByteArray(name).toLower();
    if (lowerName == "host")
        ++collected->hosts;
    else if (lowerName == "content-length")
        ++collected->lengths;
    collected->fields.insert(lowerName, QByteArray(value));
    return MHD_YES;
}

// The port of a Host field, when it has one, is a number a port can be (an empty one stands for the default).
bool hostPortFits(const QByteArray &host)
{
    // For "[::1]:8080" the name ends after the bracket, at 5, and for "localhost:80" at the colon,
    // at 9. "localhost" gives -1 and "[::1]" gives the whole size, and both pass as having no
    // port.
    const qsizetype nameEnd = host.startsWith('[') ? host.indexOf(']') + 1 : host.indexOf(':');
    if (nameEnd < 0 || nameEnd == host.size())
        return true;
    if (host.at(nameEnd) != ':')
        return false;
    const QByteArray digits = host.mid(nameEnd + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // The && calls toUInt before it reads ok, so "65536" fails on the bound and a run of digits
    // too long for an unsigned fails on ok.
    bool ok = digits.isEmpty();
    return ok || (digits.toUInt(&ok) <= highestPort && ok);
}

MHD_Result collectArgument(void *arguments, MHD_ValueKind, const char *name, const char *value)
{
    static_cast<QMap<QByteArray, QByteArray> *>(arguments)->insert(QByteArray(name), QByteArray(value));
    return MHD_YES;
}

MHD_Result queueReply(MHD_Connection *connection, const LoopbackHttpServer::Reply &reply)
{
    // MUST_COPY has libmicrohttpd copy the body, so the Reply may go away once this returns.
    MHD_Response *response = MHD_create_response_from_buffer(static_cast<size_t>(reply.body.size()),
                                                             const_cast<char *>(reply.body.constData()),
                                                             MHD_RESPMEM_MUST_COPY);
    for (const auto &[name, value] : reply.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    // Each connection carries one request, so the watch's phases, which start at Head only when a
    // connection opens, never meet a second head.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

int socketOf(MHD_Connection *connection)
{
    return MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
}

}

// What the callbacks of one listening address share.
struct LoopbackDaemon
{
    // These refer to members of the LoopbackHttpServer, whose stop ends every daemon before they
    // go.
    const LoopbackHttpServer::Handler &handler;
    LoopbackConnectionWatch &watch;
    RateLimitedLog &refusals;
    sockaddr_storage address;  // the one listened on
    MHD_Daemon *daemon = nullptr;
};

namespace {

MHD_Result answered(LoopbackDaemon &server, MHD_Connection *connection, const LoopbackHttpServer::Reply &reply)
{
    // The watch hears first, so a connection being answered counts as done and is never picked to
    // make room.
    server.watch.answered(socketOf(connection));
    return queueReply(connection, reply);
}

MHD_Result handleRequest(void *daemon, MHD_Connection *connection, const char *url, const char *method, const char *,
                         const char *uploadData, size_t *uploadDataSize, void **requestState)
{
    LoopbackDaemon &server = *static_cast<LoopbackDaemon *>(daemon);
    auto *state = static_cast<RequestState *>(*requestState);
    // A null state marks the first call, which is made once the head is in and before any of the
    // body is read.
    if (!state) {
        server.watch.headArrived(socketOf(connection));
        Headers headers;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &headers);
        // Ambiguous framing or a Host port out of range gets a 400 before the handler sees the
        // request, for example two Content-Length fields or "Host: localhost:99999".
        if (headers.ambiguous() || !hostPortFits(headers.fields.value("host")))
            return answered(server, connection, {static_cast<int>(badRequestStatus), {}, {}});
        LoopbackHttpServer::Request request{method, url, std::move(headers.fields), {}};
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &request.query);
        LoopbackHttpServer::Answer answer = server.handler(request);
        if (auto *reply = std::get_if<LoopbackHttpServer::Reply>(&answer))
            return answered(server, connection, *reply);
        using Receiver = std::unique_ptr<LoopbackHttpServer::BodyReceiver>;
        *requestState = new RequestState{std::move(std::get<Receiver>(answer))};
        // From here the watch times the body from now, with its byte count at zero.
        server.watch.bodyExpected(socketOf(connection));
        return MHD_YES;
    }
    if (*uploadDataSize > 0) {
        server.watch.bodyArrived(socketOf(connection), *uploadDataSize);
        // Zeroing the size tells libmicrohttpd the whole piece was taken; MHD_NO, returned when
        // the receiver wants no more, ends the connection.
        const bool more = state->receiver->receive(uploadData, *uploadDataSize);
        *uploadDataSize = 0;
        return more ? MHD_YES : MHD_NO;
    }
    // A call with nothing left marks the end of the body, when the trailer fields are in.
    Headers trailers;
    MHD_get_connection_values(connection, MHD_FOOTER_KIND, collectHeader, &trailers);
    return answered(server, connection, state->receiver->finish(trailers.fields));
}

void requestEnded(void *, MHD_Connection *, void **requestState, MHD_RequestTerminationCode)
{
    // Called for each request that ends, whether answered or cut off, so each state made above is
    // freed once; for a request answered from its head alone, the state is null.
    delete static_cast<RequestState *>(*requestState);
    *requestState = nullptr;
}

// Another account on this machine may reach the loopback addresses too.
MHD_Result acceptOwnUser(void *daemon, const sockaddr *peer, socklen_t)
{
    auto *server = static_cast<LoopbackDaemon *>(daemon);
    // A refusal here happens before any request is read.
    if (LoopbackSocketOwner::isOwnUsersPeer(peer, reinterpret_cast<const sockaddr *>(&server->address)))
        return MHD_YES;
    server->refusals.happened();
    return MHD_NO;
}

void followConnection(void *daemon, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
{
    LoopbackConnectionWatch &watch = static_cast<LoopbackDaemon *>(daemon)->watch;
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        watch.opened(socketOf(connection));
    else
        watch.closed(socketOf(connection));
}

void logServerMessage(void *, const char *format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    FW_LOG_WARNING(QString::fromUtf8(message).trimmed());
}

}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, Limits limits)
    : m_handler(std::move(handler)),
      m_limits(limits),
      m_watch(limits.headDeadline, limits.minimumBodyRate, limits.connections),
      m_refusals(QStringLiteral("A local connection was refused: it is not from a program of this user"),
                 refusalLogInterval)
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

QString LoopbackHttpServer::listen(quint16 port)
{
    // Earlier daemons end first, so calling listen again replaces them.
    stop();
    // IPv4 goes first with the given port. With 0 the system picks one, say 43817, and IPv6 then
    // binds the same m_port, so both addresses share one number.
    int error = listenOn(AF_INET, port);
    // A system without IPv6 on its loopback interface is served on 127.0.0.1 alone, and so is one where another
    // program holds the port on ::1: the share helper speaks to 127.0.0.1.
    if (error == 0) {
        error = listenOn(AF_INET6, m_port);
        if (error == EADDRINUSE) {
            const std::optional<uid_t> owner = LoopbackSocketOwner::ofListener(AF_INET6, m_port);
            FW_LOG_WARNING(QStringLiteral("Port %1 on ::1 is held by %2; serving on 127.0.0.1 alone")
                               .arg(m_port)
                               .arg(owner
                                        ? QStringLiteral("the account %1").arg(LoopbackSocketOwner::accountName(*owner))
                                        : QStringLiteral("another program")));
        }
        // These errors leave the IPv4 daemon serving alone; any other IPv6 error fails the whole
        // call.
        if (error == EADDRNOTAVAIL || error == EAFNOSUPPORT || error == EADDRINUSE)
            error = 0;
    }
    if (error == 0)
        return {};
    // This also ends an IPv4 daemon that did start, and resets the port to 0.
    stop();
    return QString::fromLocal8Bit(std::strerror(error));
}

quint16 LoopbackHttpServer::port() const
{
    return m_port;
}

int LoopbackHttpServer::listenOn(int family, quint16 port)
{
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return errno;
    const int on = 1;
    // Lets the port be bound again while connections from an earlier run still linger in
    // TIME_WAIT.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address = {};
    socklen_t length = 0;
    if (family == AF_INET6) {
        setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        ipv6->sin6_addr = in6addr_loopback;
        length = sizeof *ipv6;
    } else {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *ipv4;
    }
    // getsockname reads back the port actually bound, which differs from the argument when that
    // was 0.
    if (bind(socket, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(socket, listenBacklog) != 0
        || getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        const int error = errno;
        close(socket);
        return error;
    }
    m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                      : reinterpret_cast<sockaddr_in *>(&address)->sin_port);

    // Kept on the heap so that the pointer handed to the callbacks stays put as m_daemons grows.
    auto server = std::make_unique<LoopbackDaemon>(LoopbackDaemon{m_handler, m_watch, m_refusals, address});
    const unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_SUPPRESS_DATE_NO_CLOCK
        | (family == AF_INET6 ? MHD_USE_IPv6 : 0);
    // Cleared so that a start that fails without setting errno reports EIO rather than a stale
    // value.
    errno = 0;
    // Passing the listening socket makes libmicrohttpd serve the one bound above, with its address
    // and port.
    server->daemon = MHD_start_daemon(
        flags, 0, &acceptOwnUser, server.get(), &handleRequest, server.get(), MHD_OPTION_EXTERNAL_LOGGER,
        &logServerMessage, nullptr, MHD_OPTION_LISTEN_SOCKET, socket, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(m_limits.idleTimeout.count()), MHD_OPTION_CONNECTION_LIMIT, m_limits.connections + 1,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, connectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &requestEnded, nullptr,
        MHD_OPTION_NOTIFY_CONNECTION, &followConnection, server.get(), MHD_OPTION_END);
    // The socket is libmicrohttpd's from here, also when it failed to start (it may have closed it already).
    if (!server->daemon)
        return errno != 0 ? errno : EIO;
    m_daemons.push_back(std::move(server));
    return 0;
}

void LoopbackHttpServer::stop()
{
    for (const std::unique_ptr<LoopbackDaemon> &server : m_daemons)
        MHD_stop_daemon(server->daemon);
    m_daemons.clear();
    m_port = 0;
}
