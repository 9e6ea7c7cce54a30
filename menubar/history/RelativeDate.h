#pragma once

#include <QDateTime>
#include <QString>

// The upload time of a history entry as people say it: "Just now", "A minute ago", ..., "Yesterday"; older (or
// further in the future) than the limit, the date and time in the user's locale.
class RelativeDate
{
public:
    static constexpr qint64 twoDays = 172800;

    static QString text(const QDateTime &date, const QDateTime &now, qint64 limitSeconds = twoDays);
    // The date text, followed by " - " and the connection name when one is known.
    static QString withConnection(const QString &dateText, const QString &connectionName);
};
