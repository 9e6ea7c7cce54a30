#pragma once

#include <QString>

class DeleteOutcome;

// How connection tests and remote deletes tell their outcome.
class TransportReport
{
public:
    // "testProgressNotification" on the calling thread: an intermediate step, the final failure or the success.
    static void testStep(const QString &progressText);
    static void testFailure(const QString &progressText, const QString &originalError = {});
    static void testSuccess(const QString &progressText);

    // Confirms the delete to its caller, then on the main thread: the success icon, the status "Successfully
    // deleted!" and, unless notifications are off, the notification "Success" with the service's text.
    static void deleteSucceeded(DeleteOutcome &outcome, const QString &notificationText);
    // On the main thread: the error icon and an alert with "OK".
    static void deleteFailed(const QString &message, const QString &informativeText);
};
