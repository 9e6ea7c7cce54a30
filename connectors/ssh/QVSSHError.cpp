/*
 * Describes an SSH or SFTP failure as one value, worded for three places: upload alerts, delete
 * alerts and the connection test's progress text. Each factory sets a Kind plus the fields that
 * kind needs: a subject such as a host or path, the last library or server message, and for some
 * kinds a method, folder or set-aside names. uploadAlert() covers every kind and hands the delete
 * kinds to deleteAlert(). deleteAlert() and testProgressText() word some kinds their own way and
 * fall back to uploadAlert() for the rest. testReportsOriginalError() picks the kinds whose last
 * message is worth showing beside the test text.
 */
#include "connectors/ssh/QVSSHError.h"

#include <QFileInfo>

namespace {

const QString lastErrorReceived = QStringLiteral("Last error message received: %1");
const QString unableToUpload = QStringLiteral("Unable to upload file to server.");
// The general upload failure: the short line plus a hint about the folder and the user's rights.
const QString uploadFailed =
    unableToUpload
    + QStringLiteral(" Please make sure the given directory exists and given user is allowed to create a file in "
                     "that directory.");
const QString notDeleted = QStringLiteral("The shared file could not be deleted from the server.");
// %1 takes the host.
const QString hostKeyChangedText = QStringLiteral(
    "The host key for %1 has changed. For security reasons, Ferrywing will no longer upload to this host until this "
    "issue is resolved. Check the User Guide for more information.");
// %1 takes the host and %2 the reason the check failed.
const QString hostKeyUnverifiableText = QStringLiteral(
    "Ferrywing could not check the host key for %1 against its known hosts file (%2). For security reasons, "
    "Ferrywing will not connect to this host until this issue is resolved.");
const QString cannotResolve = QStringLiteral("Ferrywing cannot resolve %1, make sure the hostname is correct.");
const QString damagedMessage = QStringLiteral("The connection to the server was damaged.");
// Serves both as the damaged() error's last message and as the alert's informative text.
const QString damagedInformative = QStringLiteral(
    "A packet from the server failed its integrity check: something on the network between this computer and the "
    "server changed it, by fault or on purpose. Ferrywing closed the connection and opens a new one next time.");
}

QVSSHError::QVSSHError(Kind kind, const QString &subject, const QString &lastError)
    : m_kind(kind), m_subject(subject), m_lastError(lastError)
{
}

// The host goes into the subject, not the last error, so the alerts can name it inside their own
// sentence.
QVSSHError QVSSHError::resolve(const QString &hostText)
{
    return QVSSHError(Kind::Resolve, hostText, {});
}

QVSSHError QVSSHError::connect(const QString &lastError)
{
    return QVSSHError(Kind::Connect, {}, lastError);
}

QVSSHError QVSSHError::hostKeyChanged(const QString &host)
{
    return QVSSHError(Kind::HostKeyChanged, host, {});
}

QVSSHError QVSSHError::hostKeyUnverifiable(const QString &host, const QString &reason)
{
    return QVSSHError(Kind::HostKeyUnverifiable, host, reason);
}

QVSSHError QVSSHError::keyFiles(const QString &description)
{
    return QVSSHError(Kind::KeyFiles, {}, description);
}

QVSSHError QVSSHError::passwordMissing()
{
    return QVSSHError(Kind::PasswordMissing, {}, {});
}

// method chooses the wording. offered false makes the test text say the server offers none of the
// methods in use.
QVSSHError QVSSHError::notAuthorized(Method method, bool offered, const QString &lastError)
{
    QVSSHError error(Kind::NotAuthorized, {}, lastError);
    error.m_method = method;
    error.m_offered = offered;
    return error;
}

QVSSHError QVSSHError::directoryCreation(const QString &lastError)
{
    return QVSSHError(Kind::DirectoryCreation, {}, lastError);
}

QVSSHError QVSSHError::transfer(const QString &lastError)
{
    return QVSSHError(Kind::Transfer, {}, lastError);
}

QVSSHError QVSSHError::nameHoldsNoFile(const QString &remoteFile)
{
    // Reuses the Transfer kind, so it reads as an upload failure with this sentence as the last
    // message.
    return transfer(QStringLiteral("%1: this name holds a folder, or a link that leads to no file.").arg(remoteFile));
}

QVSSHError QVSSHError::stalled(int seconds)
{
    // stalled(30) gives "The server did not respond for 30 seconds."
    return QVSSHError(Kind::Stalled, {}, QStringLiteral("The server did not respond for %1 seconds.").arg(seconds));
}

QVSSHError QVSSHError::aborted()
{
    return QVSSHError(Kind::Aborted, {}, QStringLiteral("The upload was aborted."));
}

QVSSHError QVSSHError::folderDelete(const QString &lastError)
{
    return QVSSHError(Kind::FolderDelete, {}, lastError);
}

QVSSHError QVSSHError::fileDelete(const QString &lastError)
{
    return QVSSHError(Kind::FileDelete, {}, lastError);
}

// The path is the subject and the folder is kept apart, so the alert can name both.
QVSSHError QVSSHError::deleteRefused(const QString &folder, const QString &path)
{
    QVSSHError error(Kind::DeleteRefused, path, {});
    error.m_folder = folder;
    return error;
}

QVSSHError QVSSHError::damaged()
{
    return QVSSHError(Kind::Damaged, {}, damagedInformative);
}

QVSSHError QVSSHError::deleteWithoutSftp(const QString &lastError)
{
    return QVSSHError(Kind::DeleteWithoutSftp, {}, lastError);
}

// The aside and temporary paths are kept apart from the subject; the alert shows only their file
// names.
QVSSHError QVSSHError::replaceCutOff(const QString &remoteFile, const QString &aside, const QString &temporary,
                                     const QString &lastError)
{
    QVSSHError error(Kind::ReplaceCutOff, remoteFile, lastError);
    error.m_aside = aside;
    error.m_temporary = temporary;
    return error;
}

QString QVSSHError::methodWord() const
{
    // Every method other than PublicKey is worded as "password".
    return m_method == Method::PublicKey ? QStringLiteral("public-key") : QStringLiteral("password");
}

QString QVSSHError::uploadHint() const
{
    return m_method == Method::PublicKey
        ? QStringLiteral("Make sure you supplied the correct SSH key pair in the settings, and public key "
                         "authentication is enabled on the server")
        : QStringLiteral("Make sure you supplied the correct SSH password in the settings, and "
                         "keyboard-interactive/password authentication is enabled on the server.");
}

QVSSHError::Alert QVSSHError::uploadAlert() const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Resolve:
        return {QStringLiteral("Unable to resolve host."), cannotResolve.arg(m_subject)};
    case Kind::Connect:
        return {QStringLiteral("Unable to connect to server."),
                QStringLiteral("Make sure the hostname is correct, and you specified the correct SSH port if other "
                               "than 22. Last error message received: %1")
                    .arg(m_lastError)};
    case Kind::HostKeyChanged:
        return {QStringLiteral("The SSH host key has changed."), hostKeyChangedText.arg(m_subject)};
    case Kind::HostKeyUnverifiable:
        return {QStringLiteral("The SSH host key could not be verified."),
                hostKeyUnverifiableText.arg(m_subject, m_lastError)};
    case Kind::KeyFiles:
        return {QStringLiteral("Unable to access key pair."), m_lastError};
    case Kind::PasswordMissing:
        return {QStringLiteral("Unable to authenticate with server using keyboard-interactive/password "
                               "authentication."),
                QStringLiteral("Please enter a password in the settings.")};
    case Kind::NotAuthorized:
        // With a public key this reads "Unable to authenticate with server using public-key
        // authentication. Make sure you supplied the correct SSH key pair…".
        return {QStringLiteral("Unable to authenticate with server using %1 authentication. %2")
                    .arg(methodWord(), uploadHint()),
                lastErrorReceived.arg(m_lastError)};
    case Kind::DirectoryCreation:
        return {QStringLiteral("Unable to create directory on server. Make sure the given user is allowed to create "
                               "a directory on your server."),
                lastErrorReceived.arg(m_lastError)};
    case Kind::Transfer:
    // Aborted shares the transfer wording; its last message is "The upload was aborted."
    case Kind::Aborted:
        return {uploadFailed, lastErrorReceived.arg(m_lastError)};
    // The folder and the rights the general hint names are not in question.
    case Kind::Stalled:
        return {unableToUpload, m_lastError};
    case Kind::FolderDelete:
    case Kind::FileDelete:
    case Kind::DeleteRefused:
    case Kind::DeleteWithoutSftp:
        // deleteAlert() words all four of these kinds itself, so the two never hand a kind back
        // and forth.
        return deleteAlert();
    case Kind::Damaged:
        return {damagedMessage, damagedInformative};
    case Kind::ReplaceCutOff:
        // The subject is split into folder and name: "/srv/files/report.pdf" gives "/srv/files"
        // and "report.pdf". aside and temporary are reduced to file names.
        return {QStringLiteral("The upload failed while the new file was taking the place of the earlier one."),
                QStringLiteral("In the folder %1 on the server, whichever version is not under the name %2 is kept "
                               "under a hidden name: the earlier file as %3, the new one as %4. Ferrywing tidies them "
                               "at the next upload to this server: the earlier file goes back under its name if that "
                               "is still free. ")
                        .arg(QFileInfo(m_subject).path(), QFileInfo(m_subject).fileName(),
                             QFileInfo(m_aside).fileName(), QFileInfo(m_temporary).fileName())
                    + lastErrorReceived.arg(m_lastError)};
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QVSSHError::Alert QVSSHError::deleteAlert() const
{
    switch (m_kind) {
    case Kind::Resolve:
        // Resolving fails before any connection, so the alert asks about the network.
        return {QStringLiteral("Unable to connect to server: ") + cannotResolve.arg(m_subject),
                QStringLiteral("Are you connected to the internet right now?")};
    case Kind::PasswordMissing:
        return {QStringLiteral("Unable to authenticate with server using password authentication."),
                QStringLiteral("Please enter a password in the settings.")};
    case Kind::NotAuthorized: {
        // Unlike uploadHint(), the password branch names only password authentication.
        const QString hint = m_method == Method::PublicKey
            ? QStringLiteral("Make sure you supplied the correct SSH key pair in the settings, and public key "
                             "authentication is enabled on the server")
            : QStringLiteral("Make sure you supplied the correct SSH password in the settings, and password "
                             "authentication is enabled on the server.");
        return {QStringLiteral("Unable to authenticate with server using %1 authentication").arg(methodWord()),
                QStringLiteral("%1 Last error message received: %2").arg(hint, m_lastError)};
    }
    case Kind::Stalled:
        return {notDeleted, m_lastError};
    case Kind::FolderDelete:
        // The last message is not shown for this kind.
        return {notDeleted, notDeleted};
    case Kind::FileDelete:
        return {QStringLiteral("An error occurred!"), notDeleted};
    case Kind::DeleteRefused:
        return {notDeleted,
                QStringLiteral("For safety, Ferrywing only deletes uploads directly inside the folder %1 of this "
                               "connection, and %2 is not one of them.")
                    .arg(m_folder, m_subject)};
    case Kind::DeleteWithoutSftp:
        return {notDeleted,
                QStringLiteral("Ferrywing deletes files over SFTP, and the server did not start it (%1). A server "
                               "without SFTP takes uploads over SCP, but no deletes: delete the file on the server "
                               "yourself, or ask its administrator to enable SFTP.")
                    .arg(m_lastError)};
    default:
        // Connection, host-key and upload kinds take the upload wording.
        return uploadAlert();
    }
}

QString QVSSHError::testProgressText() const
{
    switch (m_kind) {
    case Kind::Resolve:
        return cannotResolve.arg(m_subject);
    case Kind::Connect:
        return QStringLiteral("Ferrywing was unable to connect to the given server. Make sure the hostname/IP is "
                              "correct, and you specified the correct SSH port (if other than 22)");
    case Kind::HostKeyChanged:
        return hostKeyChangedText.arg(m_subject);
    case Kind::HostKeyUnverifiable:
        return hostKeyUnverifiableText.arg(m_subject, m_lastError);
    case Kind::PasswordMissing:
        return QStringLiteral("Unable to authenticate with server using password authentication.");
    case Kind::NotAuthorized:
        // offered tells a refused login apart from a server offering none of the methods in use.
        return m_offered
            ? QStringLiteral("Ferrywing was unable to authenticate with the given server. %1").arg(uploadHint())
            : QStringLiteral("Ferrywing detected that the given server does not offer any of the required "
                             "authentication methods (keyboard-interactive, password, publickey) - please update "
                             "your SSH server configuration!");
    case Kind::Transfer:
    case Kind::Aborted:
        return uploadFailed;
    case Kind::Stalled:
        return m_lastError;
    case Kind::Damaged:
        // The two texts are joined with one space.
        return damagedMessage + QLatin1Char(' ') + damagedInformative;
    default:
        // Only the alert's message part is used here.
        return uploadAlert().message;
    }
}

bool QVSSHError::testReportsOriginalError() const
{
    // Stalled and Damaged are left out because their text already holds the last message.
    // NotAuthorized qualifies only when offered, since the other wording explains the failure by
    // itself.
    return m_kind == Kind::Connect || (m_kind == Kind::NotAuthorized && m_offered) || m_kind == Kind::Transfer
        || m_kind == Kind::Aborted || m_kind == Kind::KeyFiles;
}
