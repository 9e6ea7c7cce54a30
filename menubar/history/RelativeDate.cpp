/*
 * Turns the distance between a date and now into a phrase, using its absolute value so future
 * dates read like past ones, and joins it with a connection name.
 */
#include "menubar/history/RelativeDate.h"

#include <QLocale>

QString RelativeDate::text(const QDateTime &date, const QDateTime &now, qint64 limitSeconds)
{
    // An invalid date gives an empty text.
    if (!date.isValid())
        return {};
    // For example, 3700 seconds gives 61 minutes and "An hour ago"; 100000 seconds gives 1666
    // minutes and "Yesterday".
    const qint64 seconds = std::abs(date.secsTo(now));
    if (seconds > limitSeconds) {
        // The medium date style: abbreviated month, day and year, then the short time.
        const QLocale locale;
        const QDateTime local = date.toLocalTime();
        return QStringLiteral("%1 at %2")
            .arg(locale.toString(local.date(), QStringLiteral("MMM d, yyyy")),
                 locale.toString(local.time(), QLocale::ShortFormat));
    }
    const qint64 minutes = seconds / 60;
    if (seconds < 5)
        return QStringLiteral("Just now");
    if (seconds < 60)
        return QStringLiteral("%1 seconds ago").arg(seconds);
    if (seconds < 120)
        return QStringLiteral("A minute ago");
    if (minutes < 60)
        return QStringLiteral("%1 minutes ago").arg(minutes);
    if (minutes < 120)
        return QStringLiteral("An hour ago");
    if (minutes < 1440)
        return QStringLiteral("%1 hours ago").arg(minutes / 60);
    if (minutes < 2880)
        return QStringLiteral("Yesterday");
    // At the default limit this is reached only at exactly 172800 seconds, which gives "2 days
    // ago"; larger limits give more days.
    return QStringLiteral("%1 days ago").arg(minutes / 1440);
}

QString RelativeDate::withConnection(const QString &dateText, const QString &connectionName)
{
    if (connectionName.isEmpty())
        return dateText;
    return QStringLiteral("%1 - %2").arg(dateText, connectionName);
}
