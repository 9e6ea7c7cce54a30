/*
 * Turns the output of "adb devices" into the serials of devices whose state is "device". It
 * returns nullopt when the header line is missing, and an empty list when no listed device is
 * usable.
 */
#include "capture/phone/AndroidDeviceList.h"

#include "platform/base/Log.h"

namespace {

const QString header = QStringLiteral("List of devices attached");
const QString usableState = QStringLiteral("device");

}

std::optional<QStringList> AndroidDeviceList::usableSerials(const QString &output)
{
    if (!output.contains(header)) {
        FW_LOG_ERROR(QStringLiteral("adb response error: Expected 'List of devices attached', got: %1").arg(output));
        return std::nullopt;
    }
    // adb may first report starting its server; the devices follow the header.
    const QStringList lines = output.mid(output.indexOf(header) + header.size()).split(QLatin1Char('\n'));
    QStringList serials;
    for (const QString &line : std::as_const(lines)) {
        const QString device = line.trimmed();
        if (device.isEmpty())
            continue;
        FW_LOG_INFO(QStringLiteral("Found device %1").arg(device));
        // For "emulator-5554\tdevice" the fields are the serial and the state, so the serial is
        // kept; "abc\toffline", or a line with no tab, is skipped.
        const QStringList fields = device.split(QLatin1Char('\t'));
        if (fields.size() > 1 && fields.last() == usableState)
            serials << fields.first();
        else
            FW_LOG_INFO(QStringLiteral("Ignoring becuase of invalid state."));
    }
    return serials;
}
