/*
 * Stores a connection's Google sign-in as one compact JSON object in the keychain and reads it
 * back, with blocking versions for worker threads and callback versions for the main thread. Both
 * kinds use the same keychain service, the same per-key account and the same helpers, so a missing
 * item, an unreadable one and a text that holds no object all come out as nullopt, and only
 * keychain errors are logged.
 */
#include "connectors/googledrive/GoogleDriveToken.h"

#include "core/connections/ConnectionKeychain.h"
#include "platform/base/Clock.h"
#include "platform/security/Keychain.h"
#include "platform/base/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A token with less than this many seconds left counts as expired: an expiry 30 seconds ahead
// gives secsTo 30, under 60, so it is refreshed.
constexpr int refreshMarginSeconds = 60;
const QString accessTokenName = QStringLiteral("access_token");
const QString refreshTokenName = QStringLiteral("refresh_token");
const QString expiryName = QStringLiteral("expiry");
const QString emailName = QStringLiteral("email");

std::optional<GoogleDriveToken> tokenOf(const KeychainResult &result)
{
    // Only a keychain error is logged; any other result that is not ok returns nullopt quietly.
    if (result.status == KeychainResult::Status::Error)
        FW_LOG_ERROR(QStringLiteral("Unable to read the Google Drive sign-in: %1").arg(result.error));
    if (!result.ok())
        return std::nullopt;
    return GoogleDriveToken::fromJson(result.secret);
}

QString errorOf(const KeychainResult &result)
{
    return result.ok() ? QString() : result.error;
}

void logRemoval(const KeychainResult &result)
{
    if (result.status == KeychainResult::Status::Error)
        FW_LOG_ERROR(QStringLiteral("Unable to remove the Google Drive sign-in: %1").arg(result.error));
}

}

bool GoogleDriveToken::needsRefresh() const
{
    // An empty token or an invalid expiry, as fromJson gives for a missing or malformed field,
    // always needs a refresh; a past expiry gives a negative difference and does too.
    return accessToken.isEmpty() || !expiry.isValid() || Clock::now().secsTo(expiry) < refreshMarginSeconds;
}

QString GoogleDriveToken::toJson() const
{
    // The expiry is written in UTC so the text reads the same whatever the local time zone.
    const QJsonObject object{{accessTokenName, accessToken},
                             {refreshTokenName, refreshToken},
                             {expiryName, expiry.toUTC().toString(Qt::ISODate)},
                             {emailName, email}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<GoogleDriveToken> GoogleDriveToken::fromJson(const QString &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // Text that is not a JSON object, or an empty object, gives nullopt; missing fields of a
    // non-empty object become empty strings.
    if (object.isEmpty())
        return std::nullopt;
    return GoogleDriveToken{object.value(accessTokenName).toString(), object.value(refreshTokenName).toString(),
                            QDateTime::fromString(object.value(expiryName).toString(), Qt::ISODate),
                            object.value(emailName).toString()};
}

std::optional<GoogleDriveToken> GoogleDriveToken::read(const QString &connectionKey)
{
    return tokenOf(Keychain::shared().password(ConnectionKeychain::service(),
                                               ConnectionKeychain::googleDriveAccount(connectionKey)));
}

QString GoogleDriveToken::write(const QString &connectionKey) const
{
    // errorOf turns success into an empty string, the form write's callers check for.
    return errorOf(Keychain::shared().setPassword(ConnectionKeychain::service(),
                                                  ConnectionKeychain::googleDriveAccount(connectionKey), toJson()));
}

void GoogleDriveToken::remove(const QString &connectionKey)
{
    logRemoval(Keychain::shared().deletePassword(ConnectionKeychain::service(),
                                                 ConnectionKeychain::googleDriveAccount(connectionKey)));
}

void GoogleDriveToken::read(const QString &connectionKey, Read read, QObject *context)
{
    Keychain::shared().password(
        ConnectionKeychain::service(), ConnectionKeychain::googleDriveAccount(connectionKey),
        [read = std::move(read)](const KeychainResult &result) { read(tokenOf(result)); }, context);
}

void GoogleDriveToken::write(const QString &connectionKey, Written written, QObject *context) const
{
    Keychain::shared().setPassword(
        ConnectionKeychain::service(), ConnectionKeychain::googleDriveAccount(connectionKey), toJson(),
        [written = std::move(written)](const KeychainResult &result) { written(errorOf(result)); }, context);
}

void GoogleDriveToken::remove(const QString &connectionKey, std::function<void()> removed)
{
    Keychain::shared().deletePassword(ConnectionKeychain::service(),
                                      ConnectionKeychain::googleDriveAccount(connectionKey),
                                      [removed = std::move(removed)](const KeychainResult &result) {
                                          logRemoval(result);
                                          // Called after logging, whatever the outcome; removed
                                          // may be empty.
                                          if (removed)
                                              removed();
                                      });
}
