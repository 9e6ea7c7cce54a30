/*
 * Packs a region host and a connection key into the userInfo of QVS3Manager::regionNotification
 * and unpacks them for observers. Posting and observing share the same keys this way.
 */
#include "connectors/s3api/S3Events.h"

#include "connectors/s3api/QVS3Manager.h"
#include "upload/UploadStrings.h"

namespace {

const QString regionKey = QStringLiteral("region");

}

void S3Events::updateS3RegionForCurrentConnection(const QString &region, const QString &connectionKey)
{
    // Observers run before this returns, on the caller's thread.
    NotificationCenter::defaultCenter().post(QVS3Manager::regionNotification,
                                             {{regionKey, region}, {UploadStrings::connection, connectionKey}});
}

NotificationCenter::Observer
S3Events::onUpdateS3RegionForCurrentConnection(std::function<void(const QString &, const QString &)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        QVS3Manager::regionNotification, [handler = std::move(handler)](const Notification &notification) {
            // A missing key reads as an empty string.
            handler(notification.userInfo.value(regionKey).toString(),
                    notification.userInfo.value(UploadStrings::connection).toString());
        });
}
