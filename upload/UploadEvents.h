#pragma once

#include "platform/base/NotificationCenter.h"

#include <QVariantMap>

#include <functional>

// The upload engine's notifications that other subsystems observe, with their payloads as parameters: the names are
// those of upload/UploadStrings.h, and userInfo is packed and read here only. Delivery stays the centre's:
// synchronous, on the posting thread, which for progress is the transfer's worker.
class UploadEvents
{
public:
    using Observer = NotificationCenter::Observer;

    static void resetUploadPercentage();
    [[nodiscard]] static Observer onResetUploadPercentage(std::function<void()> handler);
    // The running upload's progress in whole percents; observers read any number.
    static void setUploadPercentage(int percentage);
    [[nodiscard]] static Observer onSetUploadPercentage(std::function<void(double percentage)> handler);
    // One step of a connection test, as TransportReport words it and the test sheet shows it.
    static void testProgressNotification(const QVariantMap &report);
    [[nodiscard]] static Observer onTestProgressNotification(std::function<void(const QVariantMap &report)> handler);
};
