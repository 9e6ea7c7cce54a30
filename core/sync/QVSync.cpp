/*
 * Talks to the sync service over HTTP. send builds a form-encoded request carrying the node, the
 * serial and, when asked, the OAuth token. It runs the request on a low-priority worker and hands
 * the parsed JSON reply to the completion on the main thread, skipping it if the object is gone.
 * The token and pass phrase are read lazily from the keychain into mutex-guarded caches and are
 * written through at once. Entries are encrypted with the pass phrase before upload, and the
 * landing-page calls keep the custom page and its stored version in step with the service, but
 * only while landing-page sync is on.
 */
#include "core/sync/QVSync.h"

#include "core/SecureDefaults.h"
#include "core/sync/SyncCipher.h"
#include "core/sync/SyncPreview.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncStrings.h"
#include "platform/security/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QPointer>
#include <QUrl>

namespace {

// Length of the random identifier given to an entry that has none before the initial upload.
constexpr int newIdentifierLength = 10;
// A pull brings a batch of entries, each with a preview of up to a megabyte: more than the usual cap of a reply.
constexpr qint64 maximumReplySize = 64 * 1024 * 1024;

// Every character but the unreserved ones is escaped, so "+", "/" and "=" of Base64 arrive as they were sent.
QByteArray formEncoded(const QList<std::pair<QString, QString>> &fields)
{
    // Example: a field named data with the value a+b= becomes data=a%2Bb%3D, so the + cannot be
    // read as a space.
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

QVSync::Reply replyFrom(const HttpResponse &response)
{
    QVSync::Reply reply;
    reply.statusCode = response.statusCode;
    // A response that did not succeed keeps its own error and leaves the body empty; only a
    // successful response is parsed.
    if (!response.succeeded()) {
        reply.error = response.error();
        return reply;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // A body that parses to an array, to a scalar or to nothing at all is reported as an error
    // with the HTTP domain and the status code.
    if (!document.isObject()) {
        reply.error = Error{HttpResponse::httpErrorDomain, response.statusCode,
                            QStringLiteral("The sync service's reply is no JSON object")};
        return reply;
    }
    reply.body = document.object();
    return reply;
}

QString describe(const QVSync::Reply &reply)
{
    // Used only in log lines: it gives the error text, or the status code of a success.
    return reply.error ? reply.error->description : QStringLiteral("succeeded (%1)").arg(reply.statusCode);
}

// Logs a failed request for the landing page; true when it failed.
bool landingPageFailed(const QVSync::Reply &reply)
{
    if (reply.error)
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage error: %1").arg(reply.error->description));
    return reply.error.has_value();
}

}

QVSync::QVSync(SyncContext &context, QObject *parent) : QObject(parent), m_context(context)
{
}

// Read on first use, not while the program starts, and outside the lock: the keyring may first ask the user to
// unlock it. The driver's start does that first use on a worker, so the interface thread finds both in memory.
QString QVSync::cached(const QString &account, Secret &secret) const
{
    {
        // The first check is made under the lock, but the keychain read happens unlocked, so two
        // threads may both read the keychain.
        QMutexLocker lock(&m_mutex);
        if (secret.read)
            return secret.value;
    }
    const KeychainResult stored = Keychain::shared().password(m_context.keychainService, account);
    QMutexLocker lock(&m_mutex);
    // Only the first reader to get back here stores its result, so every caller sees one value; a
    // failed read caches an empty string until store sets a value.
    if (!secret.read) {
        secret.value = stored.ok() ? stored.secret : QString();
        secret.read = true;
    }
    return secret.value;
}

// Kept at once; the keychain follows without the caller waiting, in the order of the calls.
void QVSync::store(const QString &account, Secret &secret, const QString &value)
{
    {
        QMutexLocker lock(&m_mutex);
        // The cache changes before the keychain call starts, so cached() called right after sees
        // the new value even while the write is still pending.
        secret.value = value;
        secret.read = true;
    }
    const auto logFailure = [account](const KeychainResult &result) {
        if (!result.ok())
            FW_LOG_ERROR(
                QStringLiteral("Ferrywing Sync: the %1 item could not be stored: %2").arg(account, result.error));
    };
    Keychain &keychain = Keychain::shared();
    // An empty value, as logout's setToken({}) passes, deletes the item instead of storing an
    // empty password.
    if (value.isEmpty())
        keychain.deletePassword(m_context.keychainService, account, logFailure);
    else
        keychain.setPassword(m_context.keychainService, account, value, logFailure);
}

QString QVSync::token() const
{
    return cached(SyncStrings::tokenAccount, m_token);
}

bool QVSync::isSignedIn() const
{
    // Signed in means only that a token is stored; the token is not checked with the service.
    return !token().isEmpty();
}

void QVSync::setToken(const QString &token)
{
    store(SyncStrings::tokenAccount, m_token, token);
}

QString QVSync::passPhrase() const
{
    return cached(SyncStrings::passPhraseAccount, m_passPhrase);
}

void QVSync::setPassPhrase(const QString &passPhrase)
{
    store(SyncStrings::passPhraseAccount, m_passPhrase, passPhrase);
}

std::optional<QString> QVSync::requirePassPhrase() const
{
    const QString phrase = passPhrase();
    if (!phrase.isEmpty())
        return phrase;
    // Without a pass phrase the callers send nothing and their completions never run; the user is
    // told through a notification on the main thread.
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: passphrase error"));
    Dispatch::main([] { UserNotifications::deliver(SyncStrings::syncFailure, SyncStrings::noPassPhrase); });
    return std::nullopt;
}

void QVSync::send(const QByteArray &method, const QString &path, const Fields &fields, bool authorize,
                  const QString &logName, Completion completion)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(m_context.secureDefaults.value(SyncSettings::syncServiceAddress) + path);
    request.timeoutSeconds = m_context.requestTimeoutSeconds;
    request.maximumReplySize = maximumReplySize;
    const QByteArray form = formEncoded(fields);
    // GET carries the fields in the query string; every other method carries them in the body.
    if (method == "GET") {
        if (!form.isEmpty())
            request.url.setQuery(QString::fromLatin1(form));
    } else {
        request.headers.set(QStringLiteral("Content-Type"),
                            QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        request.body = form;
    }
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.headers.set(QStringLiteral("Node"), m_context.node);
    if (!m_context.serial.isEmpty())
        request.headers.set(QStringLiteral("Serial"), m_context.serial);
    // authenticate passes false, because it is the call that obtains the token.
    if (authorize)
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("OAuth %1").arg(token()));

    // The request is copied into the worker, which blocks on HttpClient; the worker never touches
    // this, and the QPointer guards only the part that runs on the main thread.
    Dispatch::global(Dispatch::Priority::Low, [request, logName, guard = QPointer<QVSync>(this),
                                               completion = std::move(completion)] {
        HttpClient client;
        const Reply reply = replyFrom(client.send(request));
        Dispatch::main([reply, logName, guard, completion] {
            // If the QVSync was destroyed in the meantime, the reply is dropped and the completion
            // never runs.
            if (!guard)
                return;
            // Replies hold tokens and e-mail addresses: only the outcome is logged.
            if (!logName.isEmpty())
                FW_LOG_INFO(QStringLiteral("Ferrywing Sync: %1: %2").arg(logName, describe(reply)));
            if (completion)
                completion(reply);
        });
    });
}

void QVSync::authenticate(const QString &userName, const QString &password, Completion completion)
{
    const Fields fields{
        {QStringLiteral("client_id"), m_context.secureDefaults.value(SyncSettings::syncClientId)},
        {QStringLiteral("client_secret"), m_context.secureDefaults.value(SyncSettings::syncClientSecret)},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("username"), userName},
        {QStringLiteral("password"), password},
        {QStringLiteral("scope"), QStringLiteral("write")},
    };
    // There is no log name: the wrapper below logs a failure, and a success logs nothing.
    // completion is called without a check, so it must not be empty.
    send("POST", SyncStrings::accessTokenPath, fields, false, {},
         [completion = std::move(completion)](const Reply &reply) {
             if (reply.error)
                 FW_LOG_INFO(QStringLiteral("Ferrywing Sync: authenticate: %1").arg(reply.error->description));
             completion(reply);
         });
}

void QVSync::getUser(Completion completion)
{
    send("GET", SyncStrings::mePath, {}, true, QStringLiteral("getUser"), std::move(completion));
}

void QVSync::getUpdates(Completion completion)
{
    const QString latest = m_context.secureDefaults.value(SyncSettings::syncLatest);
    send("GET", SyncStrings::updatesPath, {{SyncStrings::latest, latest}}, true, QStringLiteral("getUpdates"),
         std::move(completion));
}

void QVSync::sendInitialData(Completion completion, QList<QVariantMap> entries)
{
    const std::optional<QString> phrase = requirePassPhrase();
    if (!phrase)
        return;
    const SyncCipher cipher(*phrase);
    QJsonArray list;
    for (QVariantMap &entry : entries) {
        // An entry without an identifier gets a fresh random one in this by-value copy, before
        // encryption, so the clear identifier and the encrypted data agree; the caller's list
        // stays unchanged.
        if (entry.value(SyncStrings::identifier).toString().isEmpty()) {
            const QString identifier = Crypto::randomString(newIdentifierLength);
            FW_LOG_INFO(
                QStringLiteral("Ferrywing Sync: Upload has no identifier, setting new identifier %1").arg(identifier));
            entry.insert(SyncStrings::identifier, identifier);
        }
        list.append(QJsonObject{{SyncStrings::identifier, entry.value(SyncStrings::identifier).toString()},
                                {SyncStrings::data, cipher.encrypt(entryJson(entry))}});
    }
    // The whole batch goes as one compact JSON array in a single data field, and each item pairs
    // the clear identifier with the encrypted entry.
    send("POST", SyncStrings::initialPath,
         {{SyncStrings::data, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}}, true,
         QStringLiteral("sendInitialData"), std::move(completion));
}

void QVSync::sendUpdate(Completion completion, QVariantMap entry, const QString &action)
{
    const std::optional<QString> phrase = requirePassPhrase();
    if (!phrase)
        return;
    // The preview image is taken out of the entry, so it travels in its own field and not inside
    // the encrypted data.
    const QString imagePayload = entry.take(SyncStrings::previewImage).toString();
    const Fields fields{
        {SyncStrings::data, SyncCipher(*phrase).encrypt(entryJson(entry))},
        {SyncStrings::action, action},
        {SyncStrings::identifier, entry.value(SyncStrings::identifier).toString()},
        {SyncStrings::imagePayload, imagePayload},
    };
    send("POST", SyncStrings::updatePath, fields, true, QStringLiteral("sendUpdate"), std::move(completion));
}

void QVSync::updatePreview(const QString &identifier)
{
    if (!syncPreviewImages())
        return;
    // Scaling the thumbnail and reading the pass phrase take a while: not on the interface thread, where the
    // completions that call this run.
    Dispatch::global(Dispatch::Priority::Low, [guard = QPointer<QVSync>(this), identifier] {
        // The guard is checked once on the worker; sendPreview then runs there, and its reply
        // comes back to the main thread through send.
        if (guard)
            guard->sendPreview(identifier);
    });
}

void QVSync::sendPreview(const QString &identifier)
{
    // The path is joined as it stands. Example: if applicationSupport ends in a separator and the
    // identifier is ab12, the file read is ab12-medium.png inside that folder.
    const QString thumbnail = QStringLiteral("%1%2-medium.png").arg(m_context.applicationSupport, identifier);
    if (!QFile::exists(thumbnail))
        return;
    const QString preview = SyncPreview::encode(thumbnail);
    // A missing thumbnail or an empty encoding means nothing is sent.
    if (preview.isEmpty())
        return;
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: starting preview update..."));
    sendUpdate(
        [this](const Reply &reply) {
            if (!reply.error)
                return;
            FW_LOG_INFO(QStringLiteral("Ferrywing Sync: error while syncing: %1").arg(reply.error->description));
            // A 401 clears the token, which leaves isSignedIn false; other errors are only logged.
            if (reply.statusCode == 401) {
                FW_LOG_INFO(QStringLiteral("Ferrywing Sync: access denied, token probably expired"));
                setToken({});
            } else if (reply.statusCode == 500) {
                FW_LOG_INFO(QStringLiteral("Ferrywing Sync: server error"));
            }
        },
        {{SyncStrings::previewImage, preview}, {SyncStrings::identifier, identifier}}, SyncStrings::updatePreview);
}

void QVSync::logout(std::function<void()> done)
{
    send("GET", SyncStrings::logoutPath, {}, true, QStringLiteral("logout"),
         [this, done = std::move(done)](const Reply &) {
             // The token is cleared whatever the reply, so a logout that fails still signs out
             // locally.
             setToken({});
             if (done)
                 done();
         });
}

void QVSync::doSyncLandingPage()
{
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage"));
    // Each landing-page call does nothing while landing-page sync is off.
    if (!isLandingPageSynced())
        return;
    const std::optional<QString> phrase = requirePassPhrase();
    if (!phrase)
        return;
    const QString html = SyncCipher(*phrase).encrypt(m_context.customLandingPage());
    // The reply's latest, when present, becomes the stored version, so the next check does not
    // fetch back the page just sent.
    send("POST", SyncStrings::landingPagePath, {{SyncStrings::html, html}}, true, {}, [this](const Reply &reply) {
        if (landingPageFailed(reply))
            return;
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage: %1").arg(describe(reply)));
        if (reply.body.contains(SyncStrings::latest))
            storeLandingPageVersion(reply.body);
    });
}

void QVSync::checkForLandingPageUpdate()
{
    if (!isLandingPageSynced())
        return;
    // This request carries ts=1 and only its latest field is compared; the page itself comes from
    // a second request in updateLandingPage.
    send("GET", SyncStrings::landingPagePath, {{QStringLiteral("ts"), QStringLiteral("1")}}, true, {},
         [this](const Reply &reply) {
             if (landingPageFailed(reply))
                 return;
             FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage: %1").arg(describe(reply)));
             const QString stored = m_context.secureDefaults.value(SyncSettings::latestLandingPageVersion);
             const QJsonValue latest = reply.body.value(SyncStrings::latest);
             // Example: a stored 7 and a reply of 7 fetch nothing; a stored 7 with a reply of 8, a
             // missing latest, or no stored version (a null string) all fetch the page.
             if (latest.isUndefined() || stored.isNull() || latest.toVariant().toString() != stored)
                 updateLandingPage();
         });
}

void QVSync::updateLandingPage()
{
    if (!isLandingPageSynced())
        return;
    send("GET", SyncStrings::landingPagePath, {}, true, {}, [this](const Reply &reply) {
        if (landingPageFailed(reply))
            return;
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage, updated to %1")
                        .arg(reply.body.value(SyncStrings::latest).toVariant().toString()));
        // A reply without html leaves both the page and the stored version as they were.
        if (!reply.body.contains(SyncStrings::html))
            return;
        const std::optional<QString> phrase = requirePassPhrase();
        if (!phrase)
            return;
        const std::optional<QString> html = SyncCipher(*phrase).decrypt(reply.body.value(SyncStrings::html).toString());
        if (!html) {
            FW_LOG_INFO(QStringLiteral("Ferrywing Sync: syncLandingPage error: the received template does not "
                                       "decrypt with this account's passphrase, the stored one stays"));
            return;
        }
        m_context.saveCustomLandingPage(*html);
        // The version is stored only after the page is saved, so a failed decrypt leaves the old
        // version and the next check tries again.
        storeLandingPageVersion(reply.body);
    });
}

void QVSync::storeLandingPageVersion(const QJsonObject &reply)
{
    m_context.secureDefaults.setValue(SyncSettings::latestLandingPageVersion,
                                 reply.value(SyncStrings::latest).toVariant().toString());
    m_context.defaults.synchronize();
}

bool QVSync::syncPreviewImages() const
{
    return m_context.secureDefaults.value(SyncSettings::isPreviewImagesSynced);
}

void QVSync::setSyncPreviewImages(bool on)
{
    m_context.secureDefaults.setValue(SyncSettings::isPreviewImagesSynced, on);
    m_context.defaults.synchronize();
}

bool QVSync::isLandingPageSynced() const
{
    return m_context.secureDefaults.value(SyncSettings::isLandingPageSynced);
}

void QVSync::syncLandingPage(bool on)
{
    m_context.secureDefaults.setValue(SyncSettings::isLandingPageSynced, on);
    m_context.defaults.synchronize();
}

SyncContext &QVSync::context() const
{
    return m_context;
}

QString QVSync::entryJson(const QVariantMap &entry)
{
    // Entries become compact JSON text, the plaintext that SyncCipher encrypts for both the
    // initial upload and single-entry updates.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson(QJsonDocument::Compact));
}
