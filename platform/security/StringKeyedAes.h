#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// AES-256-CBC with PKCS#7 padding under a key and IV drawn from a text: the SHA-384 of its UTF-8 bytes gives the
// key (bytes 0-31) and the IV (bytes 32-47). Other installations read what this writes, so the derivation stays.
class StringKeyedAes
{
public:
    explicit StringKeyedAes(const QString &secret);

    std::optional<QByteArray> encrypt(const QByteArray &plain) const;
    // nullopt for data that is no ciphertext under this key, as a wrong secret mostly gives.
    std::optional<QByteArray> decrypt(const QByteArray &cipher) const;

private:
    QByteArray m_key;
    QByteArray m_iv;
};
