#pragma once

#include <QByteArray>
#include <QString>

typedef struct _LIBSSH2_SESSION LIBSSH2_SESSION;

// The host keys accepted so far, in a known-hosts file of OpenSSH's format. Keys are only ever appended, so lines
// that libssh2 cannot represent (comments) survive.
class QVSSHKnownHosts
{
public:
    enum class Status { Match, NotFound, Mismatch, Failure };

    QVSSHKnownHosts(LIBSSH2_SESSION *session, const QString &file);

    // The known-hosts file of the application: "knownHosts" in the application-support folder.
    static QString applicationFile();

    // A host known with any other key counts as a mismatch, whatever the key's type: a server whose key type
    // changed must be confirmed by the user just like a changed key.
    Status check(const QString &name, const QByteArray &key);
    // Appends a plain (unhashed) entry for name.
    bool add(const QString &name, const QByteArray &key, int hostKeyType);
    // Why the last check or add failed.
    const QString &error() const { return m_error; }

private:
    bool appendLine(const QByteArray &line);

    LIBSSH2_SESSION *m_session;
    QString m_file;
    QString m_error;
};
