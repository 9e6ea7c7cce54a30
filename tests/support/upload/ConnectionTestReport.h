#pragma once

#include "tests/support/NotificationRecorder.h"

#include <QList>
#include <QString>

#include <ostream>

// One "testProgressNotification" of a connection test, as the tests compare it.
struct ConnectionTestReport
{
    QString state;  // "step", "failure" or "success"
    QString progressText;
    bool hasOriginalError = false;
    bool operator==(const ConnectionTestReport &other) const = default;

    static QList<ConnectionTestReport> fromPosted(const QList<PostedNotification> &notifications);
};

void PrintTo(const ConnectionTestReport &report, std::ostream *stream);
