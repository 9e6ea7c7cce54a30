#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A connection's Google sign-in as the keychain keeps it: one JSON text under the connection's item
// "Ferrywing: Google Drive - <key>" of the service "Ferrywing".
struct GoogleDriveToken
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiry;
    QString email;

    // Only a refresh token lets the sign-in outlive its first hour.
    bool canAuthorize() const { return !refreshToken.isEmpty(); }
    // Expired, or close enough that a request sent now could arrive too late.
    bool needsRefresh() const;

    QString toJson() const;
    // nullopt for a text that holds no sign-in.
    static std::optional<GoogleDriveToken> fromJson(const QString &json);

    // The saved sign-in of the connection; nullopt when there is none or it cannot be read (logged).
    static std::optional<GoogleDriveToken> read(const QString &connectionKey);
    // The keychain's message when it could not store it; empty on success.
    QString write(const QString &connectionKey) const;
    static void remove(const QString &connectionKey);
};
