#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What "adb devices" printed: after the line "List of devices attached", one line per device with its serial, a
// tab and its state. A device can be captured when the last tab-separated field of its line is "device".
class AndroidDeviceList
{
public:
    // The serials of the usable devices, in order; nullopt when the output is not a device list.
    static std::optional<QStringList> usableSerials(const QString &output);
};
