/*
 * Reads up to 256 bytes of the DMI serial, trimmed; empty if unopenable.
 */
#include "platform/security/MachineSerial.h"

#include <QFile>

QString MachineSerial::serialNumber()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_serial"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}
