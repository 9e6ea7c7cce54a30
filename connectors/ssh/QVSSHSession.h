#pragma once

#include "connectors/ssh/QVSSHError.h"
#include "connectors/ssh/QVSSHHostAddress.h"
#include "connectors/ssh/QVSSHSocket.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <sys/types.h>

class QFile;
typedef struct _LIBSSH2_SESSION LIBSSH2_SESSION;
typedef struct _LIBSSH2_CHANNEL LIBSSH2_CHANNEL;
typedef struct _LIBSSH2_SFTP LIBSSH2_SFTP;

// One SSH session over libssh2: connect, check the host key, authenticate, send files by SCP. Blocking; meant for
// a worker thread. Every step answers true or false and leaves what went wrong in error().
class QVSSHSession
{
public:
    // Called with the bytes sent so far; answering false stops the transfer.
    using Progress = std::function<bool(qint64 bytesSent)>;
    // Writes at most size bytes without blocking: the count taken, LIBSSH2_ERROR_EAGAIN or another libssh2 error.
    using Writer = std::function<ssize_t(const char *data, size_t size)>;

    static constexpr const char *clientBanner = "SSH-2.0-OpenSSH_6.9";
    static constexpr int connectTimeoutMilliseconds = 10000;
    // After connecting, a server that neither takes nor sends anything for this long fails the step it stalls.
    static constexpr int defaultStallTimeoutMilliseconds = 60000;
    // The least read ahead of the bytes libssh2 has taken, and the step of the progress reports. SFTP keeps all it is
    // handed in flight: about 256 KiB is its fastest window here.
    static constexpr qint64 transferChunkSize = 256 * 1024;

    // hostText as the "hostname" field holds it: host, optionally ":port", or a bare or bracketed IPv6 address.
    QVSSHSession(const QString &hostText, const QString &userName,
                 int stallTimeoutMilliseconds = defaultStallTimeoutMilliseconds);
    ~QVSSHSession();
    QVSSHSession(const QVSSHSession &) = delete;
    QVSSHSession &operator=(const QVSSHSession &) = delete;

    // Transfers and waits stop soon after the flag turns true.
    void setAbortFlag(const std::atomic_bool *abort) { m_abort = abort; }

    bool connect();
    bool isConnected() const { return m_connected; }
    // Connected, and the server has not closed the connection since the last step.
    bool isOpen() const { return m_connected && m_socket.isOpen(); }
    // The server stopped answering for the stall time-out: the connection was given up on this side.
    bool stalled() const { return m_stalled; }
    QVSSHError stallError() const;
    // A packet from the server failed its integrity check: the connection was given up on this side.
    bool damaged() const { return m_damaged; }
    const QString &host() const { return m_address.host(); }

    // Accepts a known key, records the key of a host seen for the first time and refuses everything else.
    bool checkHostKey(const QString &knownHostsFile);

    // The pass phrase may be empty; an empty public key path lets libssh2 derive the key from the private one.
    bool authenticateByKeyFiles(const QString &publicKeyFile, const QString &privateKeyFile,
                                const QString &passPhrase);
    // Password authentication, then keyboard-interactive answering every prompt with the password.
    bool authenticateByPassword(const QString &password);
    bool isAuthorized() const;
    QStringList supportedAuthenticationMethods();

    // SCP; the remote file gets the local file's permission bits masked with 0644. The server's shell reads the name:
    // one that is not shell-safe fails.
    bool uploadFile(const QString &localFile, const QString &remoteFile, const Progress &progress = {});
    // Runs a command line through the server's shell; true when it ends with status 0. Quote every path in it with
    // shellQuoted().
    bool runCommand(const QString &command);
    // Shell-safe text (see checkShellSafe()) as one word of a command line.
    static QString shellQuoted(const QString &text);
    // Fails, naming path, unless every login shell (sh, bash, zsh, fish, csh) can be given it as one literal word.
    bool checkShellSafe(const QString &path);

    void disconnect();

    const QVSSHError &error() const { return m_error; }
    // libssh2's description of its last error.
    QString lastError() const;

    // For the SFTP channel: the raw session, the transfer loop shared with SCP, and the check its failures pass.
    LIBSSH2_SESSION *handle() const { return m_session; }
    // The SFTP subsystem, started on first use and kept until the session disconnects: the uploads of a queue over a
    // kept session would otherwise each wait for the server to start it again. Null when it cannot be started.
    LIBSSH2_SFTP *sftp();
    // A transfer that stops half-way, stalled, aborted or broken, ends the session.
    QVSSHError sendFile(QFile &file, const Writer &write, const Progress &progress);
    // Ends the session when libssh2 gave up waiting for the server, lost the connection or read a packet that failed
    // its integrity check.
    void abandonIfBroken();

private:
    bool fail(const QVSSHError &error);
    void abandon();
    QVSSHError sendChunks(QFile &file, const Writer &write, const Progress &progress);
    bool isAborted() const;
    bool waitForSocket(QVSSHError &error);
    bool finishUpload(LIBSSH2_CHANNEL *channel);
    QString readScpFailure(LIBSSH2_CHANNEL *channel);
    QString describeKeyFailure(int result, const QString &publicKeyFile, const QString &privateKeyFile,
                               bool hasPassPhrase) const;

    static void answerPrompts(const char *name, int nameLength, const char *instruction, int instructionLength,
                              int promptCount, const struct _LIBSSH2_USERAUTH_KBDINT_PROMPT *prompts,
                              struct _LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses, void **abstract);

    QString m_hostText;
    const int m_stallTimeoutMilliseconds;
    bool m_stalled = false;
    bool m_damaged = false;
    QVSSHHostAddress m_address;
    QByteArray m_userName;
    QVSSHSocket m_socket;
    LIBSSH2_SESSION *m_session = nullptr;
    LIBSSH2_SFTP *m_sftp = nullptr;
    bool m_connected = false;
    QStringList m_methods;
    QByteArray m_interactivePassword;
    const std::atomic_bool *m_abort = nullptr;
    QVSSHError m_error;
    // Kept for the session's life: a queue of small files would map a fresh one for each file.
    QByteArray m_sendBuffer;
};
