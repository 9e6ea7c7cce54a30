/*
 * Checks the phrases RelativeDate gives an upload's age against a fixed now (short phrases up to
 * two days, the locale's date and time beyond), and how a connection name is appended.
 */
#include "menubar/history/RelativeDate.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(RelativeDateTest, AgesWithinTwoDaysReadAsPhrasesOlderOnesAsDateAndTime)
{
    // A fixed now keeps the expected texts independent of when the test runs; the dated texts go
    // through QLocale so they match the machine's locale.
    const QDateTime now(QDate(2026, 12, 12), QTime(18, 30, 0));
    const QDateTime threeDaysAgo = now.addDays(-3);
    const QString olderText = QStringLiteral("%1 at %2").arg(QLocale().toString(threeDaysAgo.date(), "MMM d, yyyy"),
                                                             QLocale().toString(threeDaysAgo.time(), QLocale::ShortFormat));
    // Boundaries: under 5 seconds reads Just now, 119 seconds is still one minute and 120 the
    // first plural; twoDays itself still reads 2 days ago, and one second more switches to the
    // dated form.
    const QList<std::pair<qint64, QString>> cases = {
        {0, "Just now"},
        {4, "Just now"},
        {5, "5 seconds ago"},
        {59, "59 seconds ago"},
        {90, "A minute ago"},
        {119, "A minute ago"},
        {120, "2 minutes ago"},
        {59 * 60 + 59, "59 minutes ago"},
        {90 * 60, "An hour ago"},
        {5 * 3600 + 10, "5 hours ago"},
        {30 * 3600, "Yesterday"},
        {RelativeDate::twoDays, "2 days ago"},
        {RelativeDate::twoDays + 1, QStringLiteral("%1 at %2").arg(
                                        QLocale().toString(now.addSecs(-RelativeDate::twoDays - 1).date(), "MMM d, yyyy"),
                                        QLocale().toString(now.addSecs(-RelativeDate::twoDays - 1).time(),
                                                           QLocale::ShortFormat))},
        {3 * 86400, olderText},
        {-90, "A minute ago"},  // a clock set back: the age counts either way
    };
    for (const auto &[age, text] : cases)
        EXPECT_EQ(RelativeDate::text(now.addSecs(-age), now), text) << "age " << age;
    // An invalid QDateTime gives an empty text.
    EXPECT_EQ(RelativeDate::text(QDateTime(), now), QString());
}

TEST(RelativeDateTest, ConnectionNameFollowsTheDateWhenKnown)
{
    EXPECT_EQ(RelativeDate::withConnection("A minute ago", "My Server"), "A minute ago - My Server");
    // An empty name leaves the date alone, with no trailing separator.
    EXPECT_EQ(RelativeDate::withConnection("A minute ago", ""), "A minute ago");
}
