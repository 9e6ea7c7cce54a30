#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QObject;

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

    using Read = std::function<void(const std::optional<GoogleDriveToken> &token)>;
    using Written = std::function<void(const QString &keychainError)>;

    // Blocking, for worker threads. The saved sign-in of the connection; nullopt when there is none or it cannot be
    // read (logged).
    static std::optional<GoogleDriveToken> read(const QString &connectionKey);
    // The keychain's message when it could not store it; empty on success.
    QString write(const QString &connectionKey) const;
    static void remove(const QString &connectionKey);

    // From the main thread: the same answers on the main thread once the keyring has given them, unless context is
    // deleted first.
    static void read(const QString &connectionKey, Read read, QObject *context);
    void write(const QString &connectionKey, Written written, QObject *context) const;
    static void remove(const QString &connectionKey, std::function<void()> removed);
};
