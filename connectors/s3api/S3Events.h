#pragma once

#include "platform/base/NotificationCenter.h"

#include <QString>

#include <functional>

// The S3 client's notification that the settings observe, with its payload as parameters: the name is
// QVS3Manager::regionNotification, and userInfo is packed and read here only. Delivery stays the centre's:
// synchronous, on the posting thread.
class S3Events
{
public:
    // A bucket answered that it lives behind another region's endpoint (host), for the connection with this key.
    static void updateS3RegionForCurrentConnection(const QString &region, const QString &connectionKey);
    [[nodiscard]] static NotificationCenter::Observer onUpdateS3RegionForCurrentConnection(
        std::function<void(const QString &region, const QString &connectionKey)> handler);
};
