#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

class UserDefaults;

// The signature of the local endpoint's requests: Base64 of SHA-512 over the body, the file-name, connection and
// time-stamp header values and the shared key. The share helper builds this file into its own program.
class QVSignature
{
public:
    using Headers = QMap<QString, QString>;

    // A missing header counts as the empty text.
    static QString signatureOf(const QByteArray &body, const Headers &headers, const QString &sharedKey);
    // Compares in constant time, so the answer time tells nothing about how much of a guess was right.
    static bool matches(const QString &expected, const QString &given);

    // The plain setting when set, else the built-in default both programs share.
    static QString sharedKey(const UserDefaults &defaults);

    // Seconds since 2001-01-01 00:00:00 UTC, and that number with six decimals and a decimal point in any locale.
    static double secondsSinceReferenceDate(const QDateTime &time);
    static QString timestamp(const QDateTime &time);
    // The time-stamp header as a number; 0 when absent or unreadable.
    static double parseTimestamp(const QString &text);
};
