#pragma once

#include <QDateTime>
#include <QString>

// One request to the Safe service for an access-restricted link to an uploaded file. Blocking: never on the main
// thread.
class SafeLinkRequest
{
public:
    struct Fields
    {
        QString directUrl;
        QString name;
        QString password;
        QDateTime expiry;
        bool tracking = false;
    };

    struct Outcome
    {
        enum class Kind { Link, Refused, Failed };
        Kind kind = Kind::Failed;
        QString url;
        QString trackingUrl;  // empty when the service made no tracking page
        QString message;  // Refused: the service's message; Failed: what went wrong
    };

    static Outcome send(const Fields &fields);
    // The form body, signed and timed at now.
    static QByteArray body(const Fields &fields, const QDateTime &now);
};
