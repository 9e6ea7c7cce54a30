#include "connectors/ssh/QVSSHSession.h"

#include "connectors/ssh/QVSSHKnownHosts.h"
#include "platform/base/Log.h"
#include "platform/files/RegularFile.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr int abortCheckMilliseconds = 100;
// Uploads are published: the web server reads them as another user, whatever the mode of the private local copy.
constexpr int publicFileMode = 0644;
// The line or someone on the path changed what the server sent, and the connection can carry nothing more.
const QString damagedConnection =
    QStringLiteral("The connection to the server was damaged: a packet failed its integrity check.");

// libssh2 reports a packet that fails its integrity check as a failed decryption (an AEAD cipher's tag, a length no
// packet can have) or a wrong MAC. After a wrong MAC it would read on: the packet is merely dropped.
bool failedIntegrityCheck(LIBSSH2_SESSION *session)
{
    const int error = libssh2_session_last_errno(session);
    return error == LIBSSH2_ERROR_DECRYPT || error == LIBSSH2_ERROR_INVALID_MAC;
}

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// Switches the session to non-blocking calls for the lifetime of the guard.
class NonBlocking
{
public:
    explicit NonBlocking(LIBSSH2_SESSION *session) : m_session(session) { libssh2_session_set_blocking(session, 0); }
    ~NonBlocking() { libssh2_session_set_blocking(m_session, 1); }
    NonBlocking(const NonBlocking &) = delete;
    NonBlocking &operator=(const NonBlocking &) = delete;

private:
    LIBSSH2_SESSION *m_session;
};

// A remote scp parses a path starting with "-" as an option.
QByteArray scpPath(const QString &remoteFile)
{
    const QByteArray path = remoteFile.toUtf8();
    return path.startsWith('-') ? "./" + path : path;
}

// Between single quotes these shells take text literally but for a few characters. "'" ends the quote and "!" is
// history to csh there: outside the quote, as \' and \!, each shell reads them literally. fish reads a backslash as
// an escape between quotes, and csh ends a quote at a line break: no form of those reads the same in every shell.
bool isShellSafe(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar character) {
        return character == QLatin1Char('\\') || character.unicode() < 0x20 || character.unicode() == 0x7f;
    });
}

QByteArray firstWordOf(const QString &file)
{
    QString error;
    const std::optional<QByteArray> key = RegularFile::read(file, &error);
    return key ? key->left(key->indexOf('\n')).trimmed().split(' ').value(0) : QByteArray();
}

}

QVSSHSession::QVSSHSession(const QString &hostText, const QString &userName, int stallTimeoutMilliseconds)
    : m_hostText(hostText), m_stallTimeoutMilliseconds(stallTimeoutMilliseconds), m_address(hostText),
      m_userName(userName.toUtf8())
{
    initialiseLibrary();
}

QVSSHSession::~QVSSHSession()
{
    disconnect();
}

bool QVSSHSession::fail(const QVSSHError &error)
{
    abandonIfBroken();
    m_error = error;
    return false;
}

// A server that stopped answering, or a transfer cut off half-way, leaves a connection that can carry nothing more
// (a packet may be half sent). Shutting its socket down makes every later libssh2 call on it fail at once, the
// goodbyes of channels and session included, where each would otherwise wait out the stall time-out again.
void QVSSHSession::abandon()
{
    if (m_socket.descriptor() >= 0) {
        shutdown(m_socket.descriptor(), SHUT_RDWR);
    }
    m_connected = false;
}

// A connection the server closed (a killed server process, a restart) fails every later step too: ended here, it is
// not taken for another step.
void QVSSHSession::abandonIfBroken()
{
    if (!m_session) {
        return;
    }
    switch (libssh2_session_last_errno(m_session)) {
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
        m_stalled = true;
        abandon();
        break;
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
        abandon();
        break;
    case LIBSSH2_ERROR_DECRYPT:
    case LIBSSH2_ERROR_INVALID_MAC:
        if (!m_damaged) {
            FW_LOG_WARNING(QStringLiteral("%1: %2").arg(host(), damagedConnection));
        }
        m_damaged = true;
        abandon();
        break;
    default:
        break;
    }
}

QVSSHError QVSSHSession::stallError() const
{
    return QVSSHError::stalled(m_stallTimeoutMilliseconds / 1000);
}

QString QVSSHSession::lastError() const
{
    if (!m_session) {
        return {};
    }
    // libssh2 words it after the step that read the packet ("Failed to get response to ssh-userauth request").
    if (m_damaged || failedIntegrityCheck(m_session)) {
        return damagedConnection;
    }
    char *message = nullptr;
    libssh2_session_last_error(m_session, &message, nullptr, 0);
    return QString::fromUtf8(message);
}

bool QVSSHSession::isAborted() const
{
    return m_abort && m_abort->load();
}

bool QVSSHSession::connect()
{
    disconnect();
    m_stalled = false;
    m_damaged = false;
    if (!m_address.isValid()) {
        return fail(QVSSHError::resolve(m_hostText));
    }
    switch (m_socket.connect(m_address.host(), m_address.port(), connectTimeoutMilliseconds)) {
    case QVSSHSocket::Result::Unresolved:
        FW_LOG_ERROR(QStringLiteral("Cannot resolve %1: %2").arg(m_address.host(), m_socket.error()));
        return fail(QVSSHError::resolve(m_hostText));
    case QVSSHSocket::Result::Failed:
        return fail(QVSSHError::connect(m_socket.error()));
    case QVSSHSocket::Result::Connected:
        break;
    }
    m_session = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!m_session) {
        m_socket.close();
        return fail(QVSSHError::connect(QStringLiteral("Unable to set up an SSH session.")));
    }
    libssh2_session_banner_set(m_session, clientBanner);
    libssh2_session_set_timeout(m_session, connectTimeoutMilliseconds);
    const int result = libssh2_session_handshake(m_session, m_socket.descriptor());
    if (result != 0) {
        QString reason = lastError();
        if (result == LIBSSH2_ERROR_KEX_FAILURE) {
            reason += QStringLiteral(": the server and Ferrywing have no key exchange, host key or cipher method in "
                                     "common");
        }
        // Failed before the session goes, which fail reads.
        fail(QVSSHError::connect(reason));
        disconnect();
        return false;
    }
    libssh2_session_set_timeout(m_session, m_stallTimeoutMilliseconds);
    // libssh2's own order, chacha20-poly1305 first: it encrypts that a packet at a time with OpenSSL's code (our
    // patch of libssh2) but AES one 16-byte block per call, so AES first measured slower despite the processor's
    // AES instructions.
    FW_LOG_INFO(QStringLiteral("%1 cipher: %2")
                    .arg(host(), QString::fromLatin1(libssh2_session_methods(m_session, LIBSSH2_METHOD_CRYPT_CS))));
    m_connected = true;
    return true;
}

LIBSSH2_SFTP *QVSSHSession::sftp()
{
    if (!m_sftp && isAuthorized())
        m_sftp = libssh2_sftp_init(m_session);
    return m_sftp;
}

void QVSSHSession::disconnect()
{
    if (m_sftp) {
        libssh2_sftp_shutdown(m_sftp);
        m_sftp = nullptr;
    }
    if (m_session) {
        if (m_connected) {
            libssh2_session_disconnect(m_session, "Normal Shutdown");
        }
        libssh2_session_free(m_session);
        m_session = nullptr;
    }
    m_connected = false;
    m_methods.clear();
    m_socket.close();
}

bool QVSSHSession::checkHostKey(const QString &knownHostsFile)
{
    size_t length = 0;
    int type = 0;
    const char *key = m_connected ? libssh2_session_hostkey(m_session, &length, &type) : nullptr;
    if (!key) {
        return fail(QVSSHError::hostKeyUnverifiable(host(), QStringLiteral("The server sent no host key.")));
    }
    const QByteArray hostKey(key, qsizetype(length));
    const QString name = m_address.knownHostName();
    QVSSHKnownHosts knownHosts(m_session, knownHostsFile);
    switch (knownHosts.check(name, hostKey)) {
    case QVSSHKnownHosts::Status::Match:
        FW_LOG_INFO(QStringLiteral("%1 host key: match").arg(host()));
        return true;
    case QVSSHKnownHosts::Status::NotFound:
        FW_LOG_INFO(QStringLiteral("%1 host key: not found, adding to known hosts file").arg(host()));
        if (knownHosts.add(name, hostKey, type)) {
            return true;
        }
        break;
    case QVSSHKnownHosts::Status::Mismatch:
        FW_LOG_WARNING(QStringLiteral("%1 host key: missmatch, aborting").arg(host()));
        return fail(QVSSHError::hostKeyChanged(host()));
    case QVSSHKnownHosts::Status::Failure:
        FW_LOG_ERROR(QStringLiteral("%1 host key: failure, unable to validate host key due to local error").arg(host()));
        break;
    }
    // Without a working known-hosts file every connection would trust whatever key it is shown.
    return fail(QVSSHError::hostKeyUnverifiable(host(), knownHostsFile + QStringLiteral(": ") + knownHosts.error()));
}

QStringList QVSSHSession::supportedAuthenticationMethods()
{
    if (m_methods.isEmpty() && m_connected) {
        const char *list = libssh2_userauth_list(m_session, m_userName.constData(), unsigned(m_userName.size()));
        if (list) {
            m_methods = QString::fromUtf8(list).split(',', Qt::SkipEmptyParts);
        }
    }
    return m_methods;
}

bool QVSSHSession::isAuthorized() const
{
    return m_connected && libssh2_userauth_authenticated(m_session) != 0;
}

bool QVSSHSession::authenticateByKeyFiles(const QString &publicKeyFile, const QString &privateKeyFile,
                                          const QString &passPhrase)
{
    // Read here, once each, and handed over as they were read: libssh2 would open the paths again and read whatever
    // is under them then, a FIFO or a device included.
    QString error;
    const std::optional<QByteArray> publicKey =
        publicKeyFile.isEmpty() ? std::optional(QByteArray()) : RegularFile::read(publicKeyFile, &error);
    if (!publicKey)
        return fail(QVSSHError::keyFiles(QStringLiteral("%1: %2").arg(publicKeyFile, error)));
    const std::optional<QByteArray> privateKey = RegularFile::read(privateKeyFile, &error);
    if (!privateKey)
        return fail(QVSSHError::keyFiles(QStringLiteral("%1: %2").arg(privateKeyFile, error)));
    const QStringList methods = supportedAuthenticationMethods();
    if (isAuthorized()) {
        return true;
    }
    if (!methods.contains(QStringLiteral("publickey"))) {
        return fail(QVSSHError::notAuthorized(
            QVSSHError::Method::PublicKey, false,
            QStringLiteral("The server does not offer public key authentication (it offers: %1).")
                .arg(methods.join(QStringLiteral(", ")))));
    }
    // Without a public key libssh2 derives it from the private one.
    const int result = libssh2_userauth_publickey_frommemory(
        m_session, m_userName.constData(), size_t(m_userName.size()),
        publicKey->isEmpty() ? nullptr : publicKey->constData(), size_t(publicKey->size()), privateKey->constData(),
        size_t(privateKey->size()), passPhrase.toUtf8().constData());
    if (result != 0) {
        return fail(QVSSHError::notAuthorized(QVSSHError::Method::PublicKey, true,
                                              describeKeyFailure(result, publicKeyFile, privateKeyFile,
                                                                 !passPhrase.isEmpty())));
    }
    return true;
}

QString QVSSHSession::describeKeyFailure(int result, const QString &publicKeyFile, const QString &privateKeyFile,
                                         bool hasPassPhrase) const
{
    // libssh2 reports a private key it cannot decrypt or parse as a file it cannot read or a failed signing callback.
    if (result == LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED || result == LIBSSH2_ERROR_FILE) {
        return hasPassPhrase
            ? QStringLiteral("The private key %1 could not be read: the pass phrase is wrong, or the key file has a "
                             "format Ferrywing cannot read.")
                  .arg(privateKeyFile)
            : QStringLiteral("The private key %1 could not be read: it needs its pass phrase in the Password field, "
                             "or the key file has a format Ferrywing cannot read.")
                  .arg(privateKeyFile);
    }
    if (result != LIBSSH2_ERROR_AUTHENTICATION_FAILED) {
        return lastError();
    }
    const QString refused = QStringLiteral("The server refused the key %1 (%2).").arg(privateKeyFile, lastError());
    const QString publicKey = publicKeyFile.isEmpty() ? privateKeyFile + QStringLiteral(".pub") : publicKeyFile;
    if (firstWordOf(publicKey) == "ssh-dss") {
        return refused + QStringLiteral(" DSA keys are refused by current servers; use an Ed25519, ECDSA or RSA key "
                                        "instead.");
    }
    return refused;
}

bool QVSSHSession::authenticateByPassword(const QString &password)
{
    if (password.isEmpty()) {
        return fail(QVSSHError::passwordMissing());
    }
    const QStringList methods = supportedAuthenticationMethods();
    if (isAuthorized()) {
        return true;
    }
    const bool offersPassword = methods.contains(QStringLiteral("password"));
    const bool offersInteractive = methods.contains(QStringLiteral("keyboard-interactive"));
    if (!offersPassword && !offersInteractive) {
        return fail(QVSSHError::notAuthorized(
            QVSSHError::Method::Password, false,
            QStringLiteral("The server offers neither password nor keyboard-interactive authentication (it offers: "
                           "%1).")
                .arg(methods.join(QStringLiteral(", ")))));
    }
    const QByteArray secret = password.toUtf8();
    if (offersPassword
        && libssh2_userauth_password_ex(m_session, m_userName.constData(), unsigned(m_userName.size()),
                                        secret.constData(), unsigned(secret.size()), nullptr)
            == 0) {
        return true;
    }
    if (offersInteractive) {
        m_interactivePassword = secret;
        const int result = libssh2_userauth_keyboard_interactive_ex(m_session, m_userName.constData(),
                                                                    unsigned(m_userName.size()), &answerPrompts);
        m_interactivePassword.fill('\0');
        m_interactivePassword.clear();
        if (result == 0) {
            return true;
        }
    }
    return fail(QVSSHError::notAuthorized(QVSSHError::Method::Password, true, lastError()));
}

void QVSSHSession::answerPrompts(const char *, int, const char *, int, int promptCount,
                                 const LIBSSH2_USERAUTH_KBDINT_PROMPT *, LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses,
                                 void **abstract)
{
    const QByteArray &answer = static_cast<QVSSHSession *>(*abstract)->m_interactivePassword;
    for (int i = 0; i < promptCount; ++i) {
        // libssh2 frees the answers with the allocator it was set up with, the C library's.
        responses[i].text = static_cast<char *>(std::malloc(size_t(answer.size()) + 1));
        if (!responses[i].text) {
            responses[i].length = 0;
            continue;
        }
        std::memcpy(responses[i].text, answer.constData(), size_t(answer.size()) + 1);
        responses[i].length = unsigned(answer.size());
    }
}

bool QVSSHSession::uploadFile(const QString &localFile, const QString &remoteFile, const Progress &progress)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QVSSHError::transfer(QStringLiteral("%1: %2").arg(localFile, file.errorString())));
    }
    if (!m_connected) {
        return fail(QVSSHError::transfer(QStringLiteral("Not connected.")));
    }
    if (!checkShellSafe(remoteFile)) {
        return false;
    }
    std::unique_ptr<LIBSSH2_CHANNEL, decltype(&libssh2_channel_free)> channel(
        libssh2_scp_send64(m_session, scpPath(remoteFile).constData(), publicFileMode, file.size(), 0, 0),
        &libssh2_channel_free);
    if (!channel) {
        return fail(QVSSHError::transfer(lastError()));
    }
    LIBSSH2_CHANNEL *open = channel.get();
    const QVSSHError sent = sendFile(
        file, [open](const char *data, size_t size) { return libssh2_channel_write(open, data, size); }, progress);
    if (sent.isError()) {
        return fail(sent);
    }
    return finishUpload(open);
}

bool QVSSHSession::runCommand(const QString &command)
{
    if (!m_connected) {
        return fail(QVSSHError::transfer(QStringLiteral("Not connected.")));
    }
    std::unique_ptr<LIBSSH2_CHANNEL, decltype(&libssh2_channel_free)> channel(libssh2_channel_open_session(m_session),
                                                                              &libssh2_channel_free);
    if (!channel || libssh2_channel_exec(channel.get(), command.toUtf8().constData()) != 0) {
        return fail(QVSSHError::transfer(lastError()));
    }
    // The output is read to its end, or the server's window for it could hold the command up.
    QByteArray errors;
    char buffer[1024];
    for (const int stream : {0, SSH_EXTENDED_DATA_STDERR}) {
        ssize_t read = 0;
        while ((read = libssh2_channel_read_ex(channel.get(), stream, buffer, sizeof buffer)) > 0) {
            if (stream != 0 && errors.size() < 1024) {
                errors.append(buffer, read);
            }
        }
        if (read < 0) {
            return fail(QVSSHError::transfer(lastError()));
        }
    }
    libssh2_channel_close(channel.get());
    libssh2_channel_wait_closed(channel.get());
    const int status = libssh2_channel_get_exit_status(channel.get());
    if (status != 0) {
        const QString reason = QString::fromUtf8(errors).trimmed();
        return fail(QVSSHError::transfer(
            reason.isEmpty() ? QStringLiteral("The command ended with status %1.").arg(status) : reason));
    }
    return true;
}

QString QVSSHSession::shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted.replace(QLatin1Char('!'), QStringLiteral("'\\!'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool QVSSHSession::checkShellSafe(const QString &path)
{
    if (isShellSafe(path)) {
        return true;
    }
    return fail(QVSSHError::transfer(
        QStringLiteral("%1: over SCP the server's shell reads this name, and not every shell takes a backslash or "
                       "a control character in it literally. Ferrywing sends no such name through a shell.")
            .arg(path)));
}

// The sender ends a file with a zero byte; the receiving scp answers with a zero byte once the file is written,
// or with an error line (disk full, quota) that would otherwise go unnoticed.
bool QVSSHSession::finishUpload(LIBSSH2_CHANNEL *channel)
{
    if (libssh2_channel_write(channel, "", 1) != 1) {
        return fail(QVSSHError::transfer(lastError()));
    }
    const QString failure = readScpFailure(channel);
    if (!failure.isEmpty()) {
        return fail(QVSSHError::transfer(failure));
    }
    libssh2_channel_send_eof(channel);
    libssh2_channel_wait_closed(channel);
    return true;
}

QString QVSSHSession::readScpFailure(LIBSSH2_CHANNEL *channel)
{
    char reply = 0;
    const ssize_t read = libssh2_channel_read(channel, &reply, 1);
    if (read != 1) {
        return read < 0 ? lastError() : QStringLiteral("The server closed the SCP channel before confirming the file.");
    }
    if (reply == 0) {
        return {};
    }
    QByteArray line;
    char next = 0;
    while (line.size() < 1024 && libssh2_channel_read(channel, &next, 1) == 1 && next != '\n') {
        line += next;
    }
    return line.isEmpty() ? QStringLiteral("The server refused the file.") : QString::fromUtf8(line);
}

QVSSHError QVSSHSession::sendFile(QFile &file, const Writer &write, const Progress &progress)
{
    const QVSSHError error = sendChunks(file, write, progress);
    if (error.isError()) {
        // Logs a damaged connection; any failure here ends the connection.
        abandonIfBroken();
        abandon();
    }
    return error;
}

// The writer is always handed everything read ahead, from the first byte it has not yet taken: SFTP keeps all of
// it in flight at once and answers with what the server has acknowledged, so the buffer is topped up as the
// acknowledgements come, and the pipeline never runs dry between pieces of the file.
QVSSHError QVSSHSession::sendChunks(QFile &file, const Writer &write, const Progress &progress)
{
    if (m_sendBuffer.isEmpty()) {
        m_sendBuffer.resize(2 * transferChunkSize);
    }
    QByteArray &buffer = m_sendBuffer;
    qint64 begin = 0;
    qint64 end = 0;
    bool atEnd = false;
    qint64 sent = 0;
    qint64 reported = 0;
    NonBlocking nonBlocking(m_session);
    for (;;) {
        if (!atEnd && end - begin < transferChunkSize) {
            std::memmove(buffer.data(), buffer.constData() + begin, size_t(end - begin));
            end -= begin;
            begin = 0;
            const qint64 length = file.read(buffer.data() + end, buffer.size() - end);
            if (length < 0) {
                return QVSSHError::transfer(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
            }
            atEnd = length == 0;
            end += length;
        }
        if (begin == end) {
            return {};
        }
        if (isAborted()) {
            return QVSSHError::aborted();
        }
        const ssize_t written = write(buffer.constData() + begin, size_t(end - begin));
        if (written == LIBSSH2_ERROR_EAGAIN) {
            QVSSHError waited;
            if (!waitForSocket(waited)) {
                return waited;
            }
            continue;
        }
        if (written < 0) {
            return QVSSHError::transfer(lastError());
        }
        begin += written;
        sent += written;
        // Reported per piece, and once at the end.
        const bool done = atEnd && begin == end;
        if (progress && (sent - reported >= transferChunkSize || (done && sent > reported))) {
            reported = sent;
            if (!progress(sent)) {
                return QVSSHError::aborted();
            }
        }
    }
}

bool QVSSHSession::waitForSocket(QVSSHError &error)
{
    const QDeadlineTimer stall(m_stallTimeoutMilliseconds);
    while (!isAborted()) {
        const int directions = libssh2_session_block_directions(m_session);
        pollfd waiting {m_socket.descriptor(), 0, 0};
        if (directions & LIBSSH2_SESSION_BLOCK_INBOUND) {
            waiting.events |= POLLIN;
        }
        if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) {
            waiting.events |= POLLOUT;
        }
        const int ready = poll(&waiting, 1, int(std::min<qint64>(abortCheckMilliseconds, stall.remainingTime())));
        if (ready > 0 || waiting.events == 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            error = QVSSHError::transfer(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (stall.hasExpired()) {
            m_stalled = true;
            error = stallError();
            return false;
        }
    }
    error = QVSSHError::aborted();
    return false;
}
