#pragma once

#include <QString>

// The machine's hardware serial number as the firmware reports it; empty when there is none or it is not
// readable (the kernel lets only root read it on most systems).
class MachineSerial
{
public:
    static QString serialNumber();
};
