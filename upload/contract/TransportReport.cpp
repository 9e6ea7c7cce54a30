/*
 * Turns the outcomes of tests and deletes into user feedback. Test results become
 * testProgressNotification maps, and delete results become status icon changes, alerts and
 * notifications.
 */
#include "upload/contract/TransportReport.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/UploadEvents.h"
#include "upload/contract/DeleteOutcome.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/UploadStrings.h"

void TransportReport::testStep(const QString &progressText)
{
    UploadEvents::testProgressNotification(
        {{UploadStrings::failure, false}, {UploadStrings::progressText, progressText}});
}

void TransportReport::testFailure(const QString &progressText, const QString &originalError)
{
    QVariantMap report{{UploadStrings::failure, true}, {UploadStrings::progressText, progressText}};
    // An empty originalError leaves the key out of the report entirely rather than sending an
    // empty string.
    if (!originalError.isEmpty())
        report.insert(UploadStrings::originalError, originalError);
    UploadEvents::testProgressNotification(report);
}

void TransportReport::testSuccess(const QString &progressText)
{
    // A success report carries the success key but no failure key.
    UploadEvents::testProgressNotification(
        {{UploadStrings::success, true}, {UploadStrings::progressText, progressText}});
}

void TransportReport::deleteSucceeded(DeleteOutcome &outcome, const QString &notificationText)
{
    // Confirming comes first and runs on the calling thread, so the caller's outcome is settled
    // before the main-thread task is even queued.
    outcome.confirm();
    MenuBarIcon::setStatus(UploadStrings::menuSuccess);
    Dispatch::main([notificationText] {
        CoreEvents::setStatus(QStringLiteral("Successfully deleted!"));
        // A true notifications setting suppresses the notification; the status text is set either
        // way.
        if (!SecureDefaults::shared().value(CoreSettings::notifications))
            UserNotifications::deliver(QStringLiteral("Success"), notificationText);
    });
}

void TransportReport::deleteFailed(const QString &message, const QString &informativeText)
{
    MenuBarIcon::setStatus(UploadStrings::menuError);
    Alert::show({message, informativeText});
}
