/*
 * Checks a server's host key against a known-hosts file and appends newly accepted keys to it,
 * through a libssh2 known-hosts list built fresh for each call. check() reads the file into the
 * list and maps libssh2's verdict to a Status. add() turns the key into one OpenSSH-format line
 * through an empty list and hands that line to appendLine(), which writes the whole file again
 * with the line at its end. Failures leave their text in m_error, taken from the session's last
 * error or from the file.
 */
#include "connectors/ssh/QVSSHKnownHosts.h"

#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <libssh2.h>
#include <memory>

namespace {

using KnownHostList = std::unique_ptr<LIBSSH2_KNOWNHOSTS, decltype(&libssh2_knownhost_free)>;

// Maps the session's host-key type to the known-host key flag that add() ORs into the entry's type
// mask. 0 marks a type with no mapping, which add() refuses.
int knownHostKeyType(int hostKeyType)
{
    switch (hostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
        return 0;
    }
}

// The session's last error text, copied at once into a QString.
QString sessionError(LIBSSH2_SESSION *session)
{
    char *message = nullptr;
    libssh2_session_last_error(session, &message, nullptr, 0);
    return QString::fromUtf8(message);
}

}

QVSSHKnownHosts::QVSSHKnownHosts(LIBSSH2_SESSION *session, const QString &file) : m_session(session), m_file(file)
{
}

QString QVSSHKnownHosts::applicationFile()
{
    return FileLocations::applicationSupportDirectory() + QStringLiteral("knownHosts");
}

QVSSHKnownHosts::Status QVSSHKnownHosts::check(const QString &name, const QByteArray &key)
{
    // The unique_ptr frees the list on every return path.
    KnownHostList hosts(libssh2_knownhost_init(m_session), &libssh2_knownhost_free);
    if (!hosts) {
        m_error = sessionError(m_session);
        return Status::Failure;
    }
    // A missing file is an empty list; one that exists but cannot be read or parsed is a failure.
    if (QFileInfo::exists(m_file)
        && libssh2_knownhost_readfile(hosts.get(), QFile::encodeName(m_file).constData(),
                                      LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        m_error = sessionError(m_session);
        return Status::Failure;
    }
    const int status = libssh2_knownhost_check(hosts.get(), name.toUtf8().constData(), key.constData(),
                                               size_t(key.size()),
                                               LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW, nullptr);
    switch (status) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        return Status::Match;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND:
        return Status::NotFound;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
        return Status::Mismatch;
    // Any other result, such as a failed check, is reported as Failure with the session's error.
    default:
        m_error = sessionError(m_session);
        return Status::Failure;
    }
}

bool QVSSHKnownHosts::add(const QString &name, const QByteArray &key, int hostKeyType)
{
    const int keyType = knownHostKeyType(hostKeyType);
    if (keyType == 0) {
        m_error = QStringLiteral("The server's host key is of an unknown type.");
        return false;
    }
    // A fresh, empty list, so writeline below renders only the new entry.
    KnownHostList hosts(libssh2_knownhost_init(m_session), &libssh2_knownhost_free);
    libssh2_knownhost *entry = nullptr;
    if (!hosts
        || libssh2_knownhost_addc(hosts.get(), name.toUtf8().constData(), nullptr, key.constData(), size_t(key.size()),
                                  nullptr, 0, LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | keyType,
                                  &entry)
            != 0) {
        m_error = sessionError(m_session);
        return false;
    }
    // The line is rendered into a 4096-byte buffer. writeline reports the length it used, and the
    // buffer is cut to that length.
    QByteArray line(4096, '\0');
    size_t length = 0;
    if (libssh2_knownhost_writeline(hosts.get(), entry, line.data(), size_t(line.size()), &length,
                                    LIBSSH2_KNOWNHOST_FILE_OPENSSH)
        != 0) {
        m_error = sessionError(m_session);
        return false;
    }
    line.truncate(qsizetype(length));
    return appendLine(line);
}

bool QVSSHKnownHosts::appendLine(const QByteArray &line)
{
    // Creates the file's folder first, so the first add works when that folder does not exist yet.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QByteArray text;
    QFile file(m_file);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = file.errorString();
            return false;
        }
        text = file.readAll();
    }
    // A hand-edited file may lack its final newline; the new entry must not join the last line.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
    // Replaced whole, so a disk that fills in the middle cannot leave half a line that spoils every check after it.
    return PrivateFiles::write(m_file, text + line, &m_error);
}
