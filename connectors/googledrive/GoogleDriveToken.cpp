#include "connectors/googledrive/GoogleDriveToken.h"

#include "core/ConnectionKeychain.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int refreshMarginSeconds = 60;
const QString accessTokenName = QStringLiteral("access_token");
const QString refreshTokenName = QStringLiteral("refresh_token");
const QString expiryName = QStringLiteral("expiry");
const QString emailName = QStringLiteral("email");

}

bool GoogleDriveToken::needsRefresh() const
{
    return accessToken.isEmpty() || !expiry.isValid() || Clock::now().secsTo(expiry) < refreshMarginSeconds;
}

QString GoogleDriveToken::toJson() const
{
    const QJsonObject object{{accessTokenName, accessToken},
                             {refreshTokenName, refreshToken},
                             {expiryName, expiry.toUTC().toString(Qt::ISODate)},
                             {emailName, email}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<GoogleDriveToken> GoogleDriveToken::fromJson(const QString &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    if (object.isEmpty())
        return std::nullopt;
    return GoogleDriveToken{object.value(accessTokenName).toString(), object.value(refreshTokenName).toString(),
                            QDateTime::fromString(object.value(expiryName).toString(), Qt::ISODate),
                            object.value(emailName).toString()};
}

std::optional<GoogleDriveToken> GoogleDriveToken::read(const QString &connectionKey)
{
    const KeychainResult result =
        Keychain::shared().password(ConnectionKeychain::service(), ConnectionKeychain::googleDriveAccount(connectionKey));
    if (result.status == KeychainResult::Status::Error)
        FW_LOG_ERROR(QStringLiteral("Unable to read the Google Drive sign-in: %1").arg(result.error));
    if (!result.ok())
        return std::nullopt;
    return fromJson(result.secret);
}

QString GoogleDriveToken::write(const QString &connectionKey) const
{
    const KeychainResult result = Keychain::shared().setPassword(
        ConnectionKeychain::service(), ConnectionKeychain::googleDriveAccount(connectionKey), toJson());
    return result.ok() ? QString() : result.error;
}

void GoogleDriveToken::remove(const QString &connectionKey)
{
    const KeychainResult result = Keychain::shared().deletePassword(
        ConnectionKeychain::service(), ConnectionKeychain::googleDriveAccount(connectionKey));
    if (result.status == KeychainResult::Status::Error)
        FW_LOG_ERROR(QStringLiteral("Unable to remove the Google Drive sign-in: %1").arg(result.error));
}
