#pragma once

#include "connectors/googledrive/GoogleDriveToken.h"
#include "platform/base/Error.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class HttpClient;

// Google's OAuth 2 token endpoint with the program's client registration: trades a sign-in's code for tokens and
// refreshes an access token. Blocks its worker thread.
class GoogleOAuthTokenEndpoint
{
public:
    // A token (without e-mail address) or why there is none.
    struct Result
    {
        std::optional<GoogleDriveToken> token;
        Error error;
    };

    static inline const QString errorDomain = QStringLiteral("com.google.GTMOAuth2");

    explicit GoogleOAuthTokenEndpoint(HttpClient &http);

    // codeVerifier is the secret whose S256 challenge the authorization carried.
    Result exchangeCode(const QString &code, const QString &codeVerifier, const QString &redirectUri);
    // The refresh token stays; Google names a new one only sometimes.
    Result refresh(const GoogleDriveToken &token);

private:
    Result post(const QList<QPair<QString, QString>> &form, const QString &refreshToken);

    HttpClient &m_http;
};
