#pragma once

#include <QDateTime>
#include <QString>

// Shared access signatures for the test account of Azurite, signed with the account key as Azure signs them, so
// that the emulator checks them like the real service.
class AzureSas
{
public:
    // "?sv=...&sig=..." granting every blob and container operation until expiry.
    static QString accountSas(const QString &account, const QString &base64Key, const QDateTime &expiry);
};
