/*
 * Reduces each posted notification's user info to a state, the progress text and whether an
 * original error came with it. Tests can then compare whole sequences of reports by value.
 */
#include "tests/support/upload/ConnectionTestReport.h"

#include "upload/UploadStrings.h"

namespace {

ConnectionTestReport reportOf(const QVariantMap &payload)
{
    // Success is checked before failure; a payload with neither flag counts as an intermediate
    // step.
    QString state = QStringLiteral("step");
    if (payload.value(UploadStrings::success).toBool())
        state = QStringLiteral("success");
    else if (payload.value(UploadStrings::failure).toBool())
        state = QStringLiteral("failure");
    return {state, payload.value(UploadStrings::progressText).toString(),
            payload.contains(UploadStrings::originalError)};
}

}

QList<ConnectionTestReport> ConnectionTestReport::fromPosted(const QList<PostedNotification> &notifications)
{
    QList<ConnectionTestReport> reports;
    for (const PostedNotification &notification : notifications)
        reports << reportOf(notification.userInfo);
    return reports;
}

void PrintTo(const ConnectionTestReport &report, std::ostream *stream)
{
    *stream << '{' << report.state.toStdString() << ": " << report.progressText.toStdString()
            << (report.hasOriginalError ? " +originalError" : "") << '}';
}
