/*
 * Wraps three upload notifications. Each poster packs its payload into userInfo under the
 * UploadStrings keys, and each matching on-method registers an observer that unpacks it before
 * calling the handler.
 */
#include "upload/UploadEvents.h"

#include "upload/UploadStrings.h"

void UploadEvents::resetUploadPercentage()
{
    NotificationCenter::defaultCenter().post(UploadStrings::resetUploadPercentage);
}

UploadEvents::Observer UploadEvents::onResetUploadPercentage(std::function<void()> handler)
{
    // The handler is moved into the observer's closure.
    return NotificationCenter::defaultCenter().addObserver(
        UploadStrings::resetUploadPercentage, [handler = std::move(handler)](const Notification &) { handler(); });
}

void UploadEvents::setUploadPercentage(int percentage)
{
    // Posted as an int and read back as a double, so 42 arrives as 42.0.
    NotificationCenter::defaultCenter().post(UploadStrings::setUploadPercentage,
                                             {{UploadStrings::percentage, percentage}});
}

UploadEvents::Observer UploadEvents::onSetUploadPercentage(std::function<void(double)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        UploadStrings::setUploadPercentage, [handler = std::move(handler)](const Notification &notification) {
            // A missing key gives an invalid QVariant, which reads as 0.
            handler(notification.userInfo.value(UploadStrings::percentage).toDouble());
        });
}

void UploadEvents::testProgressNotification(const QVariantMap &report)
{
    // The report map is posted unchanged as userInfo.
    NotificationCenter::defaultCenter().post(UploadStrings::testProgressNotification, report);
}

UploadEvents::Observer UploadEvents::onTestProgressNotification(std::function<void(const QVariantMap &)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        UploadStrings::testProgressNotification,
        [handler = std::move(handler)](const Notification &notification) { handler(notification.userInfo); });
}
