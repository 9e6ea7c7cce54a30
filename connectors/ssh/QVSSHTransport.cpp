#include "connectors/ssh/QVSSHTransport.h"

#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHFileSender.h"
#include "connectors/ssh/QVSSHKnownHosts.h"
#include "connectors/ssh/QVSSHLandingPage.h"
#include "connectors/ssh/QVSSHRemoteDelete.h"
#include "connectors/ssh/QVSSHSession.h"
#include "connectors/ssh/QVSSHSessionPool.h"
#include "connectors/ssh/SshFields.h"
#include "connectors/ssh/SshSettings.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/files/RegularFile.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/contract/CredentialCheck.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/naming/StringInflections.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/contract/TestConnectionPage.h"
#include "upload/contract/TransportReport.h"
#include "upload/UploadStrings.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace Field = ConnectionFields::Field;
namespace Type = ConnectionFields::Type;

namespace {

const QString keychainUnavailable = QStringLiteral("Unable to read the connection's password from the keyring.");
constexpr int testNameRandomLength = 10;

// What a session needs of the connection: the server, the user and how to authenticate.
struct Credentials
{
    QString connectionKey;
    QString hostText;
    QString userName;
    // The password, or with key files their pass phrase; may be empty. Read from the keychain only when a session
    // must log in.
    QString password;
    bool passwordRead = false;
    // Both empty: password authentication.
    QString publicKeyFile;
    QString privateKeyFile;
    // KeyFiles when a key file cannot be read.
    QVSSHError keyFileError;
    // Set when the keychain could not be asked at all: it names what to install or unlock.
    QString keychainError;

    bool usesKeyFiles() const { return !privateKeyFile.isEmpty(); }
};

// The key fields hold plain UTF-8 file paths here; a path that leads to no readable regular file fails like a
// bookmark that cannot be resolved, before anything waits on it.
QString keyFileError(const QString &path)
{
    QString error;
    return RegularFile::isReadable(path, &error) ? QString() : QStringLiteral("%1: %2").arg(path, error);
}

// The chosen private key file, else the path typed into "Private key path" ("~" standing for the home folder).
QString privateKeyOf(const QVariantMap &connection)
{
    const QString chosen = QString::fromUtf8(connection.value(Field::privateKeyBookmark).toByteArray());
    if (!chosen.isEmpty())
        return chosen;
    return FileLocations::withHome(connection.value(SshFields::keyPath).toString().trimmed());
}

// A private key alone authenticates: without a chosen public key, libssh2 derives it from the private one.
Credentials credentialsOf(const QVariantMap &connection)
{
    Credentials credentials;
    credentials.connectionKey = connection.value(CoreStrings::key).toString();
    credentials.hostText = connection.value(SshFields::hostname).toString();
    credentials.userName = connection.value(SshFields::username).toString();
    const QString privateKey = privateKeyOf(connection);
    const QString publicKey = QString::fromUtf8(connection.value(Field::publicKeyBookmark).toByteArray());
    if (!privateKey.isEmpty()) {
        for (const QString &path : {publicKey, privateKey}) {
            const QString error = path.isEmpty() ? QString() : keyFileError(path);
            if (!error.isEmpty()) {
                credentials.keyFileError = QVSSHError::keyFiles(error);
                return credentials;
            }
        }
        credentials.publicKeyFile = publicKey;
        credentials.privateKeyFile = privateKey;
    } else {
        FW_LOG_INFO(QStringLiteral("Not using key files: none chosen or typed for this connection"));
    }
    return credentials;
}

// False, with keychainError set, when the keychain could not be asked.
bool readPassword(Credentials &credentials)
{
    if (credentials.passwordRead)
        return true;
    const KeychainResult secret = CredentialCheck::readSecret(credentials.connectionKey, SecretKind::scp);
    if (secret.status == KeychainResult::Status::Error) {
        credentials.keychainError = secret.error;
        return false;
    }
    credentials.password = secret.secret;
    credentials.passwordRead = true;
    return true;
}

Credentials readCredentials(const QVariantMap &connection)
{
    Credentials credentials = credentialsOf(connection);
    if (!credentials.keyFileError.isError())
        readPassword(credentials);
    return credentials;
}

QVSSHError checkHostKey(QVSSHSession &session)
{
    if (!SecureDefaults::shared().value(SshSettings::disableSSHHostKeyValidation)
        && !session.checkHostKey(QVSSHKnownHosts::applicationFile())) {
        return session.error();
    }
    return {};
}

// Whatever step a damaged connection or a server that stopped answering ended, that is the reason: the step's own text
// would blame the host name or the folder. Only where the versions of a file lie says more.
QVSSHError reasonOf(const QVSSHSession &session, const QVSSHError &error)
{
    if (!error.isError() || error.kind() == QVSSHError::Kind::ReplaceCutOff)
        return error;
    if (session.damaged())
        return QVSSHError::damaged();
    if (session.stalled() && error.kind() != QVSSHError::Kind::Aborted)
        return session.stallError();
    return error;
}

// Connects, checks the server's key and authenticates; the error says which of these failed.
QVSSHError openSession(QVSSHSession &session, const Credentials &credentials)
{
    if (!session.connect())
        return session.error();
    if (const QVSSHError error = checkHostKey(session); error.isError())
        return error;
    const bool authenticated = credentials.usesKeyFiles()
        ? session.authenticateByKeyFiles(credentials.publicKeyFile, credentials.privateKeyFile, credentials.password)
        : session.authenticateByPassword(credentials.password);
    if (authenticated && session.isAuthorized())
        return {};
    if (session.error().isError())
        return session.error();
    const auto method = credentials.usesKeyFiles() ? QVSSHError::Method::PublicKey : QVSSHError::Method::Password;
    return QVSSHError::notAuthorized(method, true, session.lastError());
}

// Uploads of a connection share a kept session while its server, user and key files stay the same, and no password
// was saved meanwhile: the session has logged in already, so its uploads need not read the password again.
QByteArray sessionKey(const Credentials &credentials)
{
    const QStringList parts{credentials.connectionKey,  credentials.hostText,
                            credentials.userName,       credentials.publicKeyFile,
                            credentials.privateKeyFile, QString::number(Keychain::shared().changeCount())};
    return Crypto::digest(Crypto::Algorithm::Sha256, parts.join(QChar()).toUtf8());
}

using Leftover = QVSSHFileSender::Leftover;

// The host and user a leftover lies with: any session that logs in there may tidy it.
QString serverOf(const Credentials &credentials)
{
    return credentials.userName + QLatin1Char('@') + credentials.hostText;
}

enum class Settled { NewFileInPlace, Tidied, Waiting };

// Tidies over an authorized session what a send left. What a session that cannot reach the server leaves waits in the
// pool for the next upload's session there.
Settled settleOver(QVSSHSession &session, const Credentials &credentials, const Leftover &leftover)
{
    using Outcome = QVSSHFileSender::Outcome;
    const Outcome outcome =
        session.isAuthorized() ? QVSSHFileSender::settleLeftover(session, leftover) : Outcome::NotRemoved;
    switch (outcome) {
    case Outcome::NewFileInPlace:
        FW_LOG_INFO(QStringLiteral("%1 holds the new file: its rename was done").arg(leftover.remoteFile));
        break;
    case Outcome::Removed:
        FW_LOG_INFO(QStringLiteral("Removed the temporary file %1").arg(leftover.temporary));
        break;
    case Outcome::NotRemoved:
        FW_LOG_WARNING(QStringLiteral("Unable to remove the temporary file %1: %2")
                           .arg(leftover.temporary, credentials.keychainError.isEmpty() ? session.error().lastError()
                                                                                        : credentials.keychainError));
        break;
    }
    const bool waiting = !session.isAuthorized();
    if (waiting) {
        FW_LOG_WARNING(QStringLiteral("What the upload of %1 left waits for the next session to the server")
                           .arg(leftover.remoteFile));
        QVSSHSessionPool::shared().keepLeftover(serverOf(credentials), leftover);
    }
    if (outcome == Outcome::NewFileInPlace)
        return Settled::NewFileInPlace;
    return waiting ? Settled::Waiting : Settled::Tidied;
}

// What a transfer that broke its session left goes over a session of its own; an aborted upload has set the abort flag
// that stopped the first one, so this one is not given it.
Settled settleLeftover(Credentials credentials, const Leftover &leftover)
{
    QVSSHSession session(credentials.hostText, credentials.userName, QVSSHSession::connectTimeoutMilliseconds);
    if (readPassword(credentials))
        openSession(session, credentials);
    return settleOver(session, credentials, leftover);
}

// What earlier uploads left with this server while it could not be reached is tidied before anything else is sent.
void settleWaitingLeftovers(QVSSHSession &session, const Credentials &credentials)
{
    for (const Leftover &leftover : QVSSHSessionPool::shared().takeLeftovers(serverOf(credentials)))
        settleOver(session, credentials, leftover);
}

// The session of an upload: the one kept since an earlier upload, else a new one. A kept session's host key was
// checked when the session was made, and a session cannot change its server's key.
struct UploadSession
{
    std::unique_ptr<QVSSHSession> session;
    bool reused = false;
};

QVSSHError openUploadSession(UploadSession &opened, const Credentials &credentials, std::unique_ptr<QVSSHSession> kept,
                             TransportJob &job)
{
    opened.session = std::move(kept);
    opened.reused = opened.session != nullptr;
    if (!opened.reused)
        opened.session = std::make_unique<QVSSHSession>(credentials.hostText, credentials.userName);
    // A server that stalls must not hold an aborted upload until the stall time-out.
    opened.session->setAbortFlag(&job.abortFlag());
    const QVSSHError error =
        opened.reused ? QVSSHError() : reasonOf(*opened.session, openSession(*opened.session, credentials));
    if (!error.isError())
        settleWaitingLeftovers(*opened.session, credentials);
    return error;
}

QString remotePath(const QVariantMap &connection, const QString &name)
{
    return connection.value(SshFields::savePath).toString() + QLatin1Char('/') + name;
}

void reportTestFailure(const QVSSHError &error)
{
    switch (error.kind()) {
    case QVSSHError::Kind::KeyFiles:
    case QVSSHError::Kind::HostKeyChanged:
        break;
    case QVSSHError::Kind::Connect:
        MenuBarIcon::setStatus(UploadStrings::menuError);
        break;
    default:
        MenuBarIcon::setStatus(UploadStrings::menuError);
    }
    TransportReport::testFailure(error.testProgressText(),
                                 error.testReportsOriginalError() ? error.lastError() : QString());
}

void reportDeleteFailure(const QVSSHError &error)
{
    const QVSSHError::Alert alert = error.deleteAlert();
    TransportReport::deleteFailed(alert.message, alert.informativeText);
}

// Removes the upload's own file or landing folder; anything else the record names is refused.
QVSSHError removeRemote(QVSSHSession &session, const QString &folder, const QString &uploadedTo)
{
    QVSFTPChannel sftp(session);
    if (!sftp.connect()) {
        // A server that stopped answering has ended the session; only one that is still there lacks SFTP.
        if (!session.isConnected())
            return sftp.error();
        return QVSSHError::deleteWithoutSftp(sftp.error().lastError());
    }
    QVSSHRemoteDelete remoteDelete(sftp, folder);
    return remoteDelete.remove(uploadedTo) ? QVSSHError() : remoteDelete.error();
}

void failUpload(TransportJob &job, const QVSSHError &error)
{
    const QVSSHError::Alert alert = error.uploadAlert();
    FW_LOG_WARNING(QStringLiteral("Upload failed: %1 %2").arg(alert.message, alert.informativeText));
    job.fail(alert.message, alert.informativeText);
}

QVSSHSession::Progress progressOf(TransportJob &job, const QString &file)
{
    const qint64 size = QFileInfo(file).size();
    return
        [&job, size](qint64 bytesSent) { return job.reportProgress(bytesSent, size, TransportJob::Rounding::Nearest); };
}

// The copy in the staging folder is the file to send; nullopt when the job has failed.
std::optional<QString> stageLandingPage(TransportJob &job, const QVSSHLandingPage &page)
{
    const std::optional<QString> folder = job.stageLandingPage(
        page.folderName(), page.fill(job.values().landingTemplate),
        QStringLiteral("Please disable upload landing pages to work around this error, or reinstall Ferrywing. Most "
                       "probably, a reboot will fix this issue. (Error: Sandbox denied access to temoporary folder.)"));
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + job.values().remoteFileName();
}

QVSSHError makeRemoteFolder(QVSSHSession &session, const QString &folder)
{
    QVSFTPChannel sftp(session);
    if (sftp.connect() && (sftp.isDirectory(folder) || sftp.makeDirectory(folder)))
        return {};
    return QVSSHError::directoryCreation(sftp.error().lastError());
}

// A rename whose answer was lost is judged by what the server holds; when the server cannot be reached to judge it,
// the error says where each version may lie.
QVSSHError transferFile(QVSSHSession &session, const Credentials &credentials, const QString &file,
                        const QString &remoteFile, const QVSSHSession::Progress &progress = {})
{
    QVSSHFileSender sender(session);
    const QVSSHError error = sender.send(file, remoteFile, progress);
    const Leftover &leftover = sender.leftover();
    if (leftover.isEmpty())
        return error;
    switch (settleLeftover(credentials, leftover)) {
    case Settled::NewFileInPlace:
        return {};
    case Settled::Waiting:
        if (error.isError() && !leftover.aside.isEmpty())
            return QVSSHError::replaceCutOff(remoteFile, leftover.aside, leftover.temporary, error.lastError());
        break;
    case Settled::Tidied:
        break;
    }
    return error;
}

// What a transfer sent and where it put it.
struct Sent
{
    QVSSHError error;
    TransportJob::Result result;
};

Sent sendFile(TransportJob &job, QVSSHSession &session, const Credentials &credentials, const QString &file)
{
    const QString remoteFile = remotePath(job.values().connection, job.values().remoteFileName());
    return {transferFile(session, credentials, file, remoteFile, progressOf(job, file)),
            {Type::scp, remoteFile, QVSSHTransport::escapedLink(job.link()), job.link(), file, {}}};
}

Sent sendLandingPage(TransportJob &job, QVSSHSession &session, const Credentials &credentials,
                     const QVSSHLandingPage &page, const QString &file)
{
    const QString remoteFolder = remotePath(job.values().connection, page.folderName());
    TransportJob::Result result;
    result.uploadType = Type::scp;
    result.uploadedTo = remoteFolder;
    result.url = QVSSHTransport::escapedLink(page.link());
    result.directUrl = page.directLink();
    result.localUrl = file;
    if (const QVSSHError error = makeRemoteFolder(session, remoteFolder); error.isError())
        return {error, result};
    // Only the file's transfer decides: without its page the file is still reachable by its direct link.
    transferFile(session, credentials, QFileInfo(file).path() + QStringLiteral("/index.html"),
                 remoteFolder + QStringLiteral("/index.html"));
    return {transferFile(session, credentials, file, remoteFolder + QLatin1Char('/') + job.values().remoteFileName(),
                         progressOf(job, file)),
            result};
}

void finishUpload(TransportJob &job, const Sent &sent)
{
    // An aborted upload has already been ended by the abort itself.
    if (job.aborted())
        return;
    if (sent.error.kind() == QVSSHError::Kind::DirectoryCreation) {
        // Told twice: why the folder is missing, then that the upload failed.
        const QVSSHError::Alert folderAlert = sent.error.uploadAlert();
        MenuBarIcon::setStatus(UploadStrings::menuError);
        Alert::show({folderAlert.message, folderAlert.informativeText});
        failUpload(job, QVSSHError::transfer(sent.error.lastError()));
    } else if (sent.error.isError()) {
        failUpload(job, sent.error);
    } else {
        job.complete(sent.result);
    }
}

// Sends over the session an earlier upload to the server left, else a new one, and leaves the session for the next.
void sendOverKeptSession(TransportJob &job, Credentials &credentials, const QByteArray &key,
                         std::unique_ptr<QVSSHSession> kept, const std::function<Sent(QVSSHSession &)> &send)
{
    UploadSession opened;
    if (const QVSSHError error = openUploadSession(opened, credentials, std::move(kept), job); error.isError()) {
        failUpload(job, error);
        return;
    }
    job.transferStarted();
    const auto sendOverOpened = [&] {
        Sent sent = send(*opened.session);
        sent.error = reasonOf(*opened.session, sent.error);
        return sent;
    };
    Sent sent = sendOverOpened();
    // A kept session the server closed meanwhile (a restart, its process ended) fails only the transfer that finds it
    // so: the file goes again over a new session. A server that stopped answering, a damaged connection, or a replace
    // cut off that a new session could not reach the server to tidy, is told as it is: trying again would hide it, or
    // wait once more and name the next failure instead.
    if (sent.error.isError() && opened.reused && !job.aborted() && !opened.session->isOpen()
        && !opened.session->stalled() && !opened.session->damaged()
        && sent.error.kind() != QVSSHError::Kind::ReplaceCutOff) {
        FW_LOG_INFO(QStringLiteral("%1: the kept session ended (%2), sending over a new one")
                        .arg(opened.session->host(), sent.error.lastError()));
        if (!readPassword(credentials)) {
            job.fail(keychainUnavailable, credentials.keychainError);
            return;
        }
        if (const QVSSHError error = openUploadSession(opened, credentials, nullptr, job); error.isError()) {
            failUpload(job, error);
            return;
        }
        sent = sendOverOpened();
    }
    // Before the upload ends: its end starts the next one in the queue, which takes the session.
    QVSSHSessionPool::shared().giveBack(key, std::move(opened.session));
    finishUpload(job, sent);
}

// A session opened before the upload that needs it; when it cannot be opened, the upload tries again and tells why.
void openSessionAhead(const QVariantMap &connection)
{
    Credentials credentials = credentialsOf(connection);
    if (credentials.keyFileError.isError())
        return;
    const QByteArray key = sessionKey(credentials);
    QVSSHSessionPool &pool = QVSSHSessionPool::shared();
    if (std::unique_ptr<QVSSHSession> kept = pool.take(key)) {
        pool.giveBack(key, std::move(kept));
        return;
    }
    if (!readPassword(credentials))
        return;
    auto session = std::make_unique<QVSSHSession>(credentials.hostText, credentials.userName);
    if (openSession(*session, credentials).isError())
        return;
    FW_LOG_INFO(QStringLiteral("%1: session opened while the upload's file arrives").arg(session->host()));
    pool.giveBack(key, std::move(session));
}
}

QString QVSSHTransport::joinLink(const QString &base, const QString &name)
{
    return base.endsWith(QLatin1Char('/')) ? base + name : base + QLatin1Char('/') + name;
}

QString QVSSHTransport::escapedLink(const QString &link)
{
    // Reserved characters and "#" keep their meaning in the address; everything else outside the unreserved set,
    // "%" included, is escaped.
    return QString::fromLatin1(link.toUtf8().toPercentEncoding("!#$&'()*+,/:;=?@[]~"));
}

void QVSSHTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    runUpload(*job);
}

void QVSSHTransport::runUpload(TransportJob &job)
{
    const UploadValues &values = job.values();
    Credentials credentials = credentialsOf(values.connection);
    if (credentials.keyFileError.isError()) {
        failUpload(job, credentials.keyFileError);
        return;
    }
    const QByteArray key = sessionKey(credentials);
    // A kept session has logged in already: only a new one needs the password.
    std::unique_ptr<QVSSHSession> kept = QVSSHSessionPool::shared().take(key);
    if (!kept && !readPassword(credentials)) {
        job.fail(keychainUnavailable, credentials.keychainError);
        return;
    }

    const QString baseUrl = values.connection.value(SshFields::url).toString();
    std::optional<QVSSHLandingPage> landingPage;
    if (values.landingPage)
        landingPage.emplace(values, baseUrl);
    job.setLink(landingPage ? landingPage->link() : joinLink(baseUrl, values.remoteFileName()));
    if (values.copyEarly)
        job.copyLinkEarly();
    const std::optional<QString> file = landingPage ? stageLandingPage(job, *landingPage) : job.stageCopy();
    if (!file)
        return;

    sendOverKeptSession(job, credentials, key, std::move(kept), [&](QVSSHSession &session) {
        return landingPage ? sendLandingPage(job, session, credentials, *landingPage, *file)
                           : sendFile(job, session, credentials, *file);
    });
}

void QVSSHTransport::prepare(const QVariantMap &connection)
{
    Dispatch::global(Dispatch::Priority::Low, [connection] { openSessionAhead(connection); });
}

void QVSSHTransport::testConnection(const ConnectionTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(*target.frame, target.connection); });
}

void QVSSHTransport::runTest(TestAndDeleteFrame &frame, const QVariantMap &connection)
{
    const Credentials credentials = readCredentials(connection);
    if (credentials.keyFileError.isError()) {
        reportTestFailure(credentials.keyFileError);
        frame.setAbortUpload(true);
        frame.cleanup();
        return;
    }
    if (!credentials.keychainError.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(keychainUnavailable, credentials.keychainError);
        frame.cleanup();
        return;
    }

    const QString name = StringInflections::slugalize(QStringLiteral("test-connection-")
                                                      + Crypto::randomString(testNameRandomLength))
        + QStringLiteral(".html");
    const QString link = joinLink(connection.value(SshFields::url).toString(), name);
    QVSSHSession session(credentials.hostText, credentials.userName);
    QVSSHError error = openSession(session, credentials);
    if (!error.isError()) {
        MenuBarIcon::update();
        const QString page = TestConnectionPage::writeToTemporaryFile();
        if (page.isEmpty()) {
            error = QVSSHError::transfer(TestConnectionPage::unwritableText);
        } else if (!session.uploadFile(page, remotePath(connection, name))) {
            error = session.error();
        }
        QFile::remove(page);
    }
    error = reasonOf(session, error);
    session.disconnect();

    if (error.isError()) {
        reportTestFailure(error);
    } else {
        MenuBarIcon::setStatus(UploadStrings::menuSuccess);
        TransportReport::testSuccess(TestConnectionPage::uploadedText);
        Pasteboard::setString(link);
    }
    frame.cleanup();
}

void QVSSHTransport::deleteUpload(const DeleteTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVSSHTransport::deleteParts(const QVariantMap &record) const
{
    return {{record.value(CoreStrings::uploadedTo).toString()}};
}

QString QVSSHTransport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from your server.");
}

void QVSSHTransport::runDelete(const DeleteTarget &target)
{
    TestAndDeleteFrame &frame = *target.frame;
    const QVariantMap &connection = target.connection;
    const Credentials credentials = readCredentials(connection);
    if (credentials.keyFileError.isError()) {
        const QVSSHError::Alert alert = credentials.keyFileError.deleteAlert();
        Alert::run({alert.message, alert.informativeText});
        frame.setAbortUpload(true);
        frame.cleanup();
        return;
    }
    if (!credentials.keychainError.isEmpty()) {
        TransportReport::deleteFailed(keychainUnavailable, credentials.keychainError);
        frame.cleanup();
        return;
    }

    QVSSHSession session(credentials.hostText, credentials.userName);
    QVSSHError error = openSession(session, credentials);
    if (!error.isError())
        error = removeRemote(session, connection.value(SshFields::savePath).toString(), target.target);
    error = reasonOf(session, error);
    session.disconnect();

    if (error.isError()) {
        reportDeleteFailure(error);
        frame.cleanup();
        return;
    }
    TransportReport::deleteSucceeded(*target.outcome,
                                     QStringLiteral("The shared file has been successfully deleted from the server."));
}
