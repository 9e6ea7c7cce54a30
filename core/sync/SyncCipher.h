#pragma once

#include "platform/security/StringKeyedAes.h"

#include <QString>

#include <optional>

// The encryption of synchronised entries and templates: the string-keyed AES under the pass phrase, carried as
// Base64. Every machine of the account reads what another wrote, so neither the cipher nor the key may change.
class SyncCipher
{
public:
    explicit SyncCipher(const QString &passPhrase);

    QString encrypt(const QString &text) const;
    // nullopt for text that is no ciphertext under this pass phrase. Characters outside Base64 are skipped.
    std::optional<QString> decrypt(const QString &base64) const;

    // The pass phrase of an account: Base64 of SHA-512 over the e-mail address followed by the password. It is
    // fast and unsalted, but every machine of the account derives it this way.
    static QString syncKey(const QString &email, const QString &password);

private:
    StringKeyedAes m_aes;
};
