#pragma once

#include "platform/security/Crypto.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

class UserDefaults;

// The signature of the local endpoint's requests: Base64 of SHA-512 over the body, the file-name, connection and
// time-stamp header values and the shared key. The share helper builds this file into its own program.
// An object signs a body that arrives in pieces: add() each piece, then signature().
class QVSignature
{
public:
    using Headers = QMap<QString, QString>;

    void add(const char *data, qsizetype size);
    // A missing header counts as the empty text. Ends the signature: nothing can be added afterwards.
    QString signature(const Headers &headers, const QString &sharedKey);

    static QString signatureOf(const QByteArray &body, const Headers &headers, const QString &sharedKey);
    // Compares in constant time, so the answer time tells nothing about how much of a guess was right.
    static bool matches(const QString &expected, const QString &given);

    // The key of this user's installation, a plain setting both programs read; empty when none was made yet.
    static QString sharedKey(const UserDefaults &defaults);
    // Makes a random key when there is none yet and returns the key; the tray program calls it at start.
    static QString createSharedKey(UserDefaults &defaults);

    // Seconds since 2001-01-01 00:00:00 UTC, and that number with six decimals and a decimal point in any locale.
    static double secondsSinceReferenceDate(const QDateTime &time);
    static QString timestamp(const QDateTime &time);
    // The time-stamp header as a number; 0 when absent, unreadable or not finite.
    static double parseTimestamp(const QString &text);
    // At most 120 seconds have passed since the time stamp. A time stamp ahead of the clock is fresh: the share
    // helper's protocol sets no lower bound.
    static bool isFresh(const QString &timestamp, const QDateTime &now);

private:
    Crypto::Digest m_digest{Crypto::Algorithm::Sha512};
};
