/*
 * Turns a connection dictionary into file bytes and back. encode archives the dictionary,
 * encodeArchive writes that archive as upper-case hexadecimal text and encrypts it with the
 * passphrase, and decode undoes each step in turn, stopping at the first one that fails. A failure
 * gives an empty array or nullopt, and it puts a reason in error when the caller passed one.
 */
#include "settings/connections/ConnectionExportFile.h"

#include "platform/plist/KeyedArchive.h"
#include "platform/security/StringKeyedAes.h"

#include <algorithm>
#include <cctype>

namespace {

void setError(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

// Checked character by character: a regular expression gives up on long texts.
bool isHexText(const QByteArray &text)
{
    // An empty or odd-length text cannot be whole bytes, so "ABC" fails on its length before any
    // character is looked at. "0a1F" passes, since isxdigit accepts either case.
    return !text.isEmpty() && text.size() % 2 == 0
        && std::all_of(text.cbegin(), text.cend(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}

QByteArray ConnectionExportFile::encode(const QVariantMap &dictionary, const QString &passphrase, QString *error)
{
    const QByteArray archive = KeyedArchive::archive(dictionary, error);
    // An empty archive is taken as KeyedArchive's failure, whose reason is already in error, so no
    // encryption is tried.
    return archive.isEmpty() ? QByteArray() : encodeArchive(archive, passphrase, error);
}

QByteArray ConnectionExportFile::encodeArchive(const QByteArray &archive, const QString &passphrase, QString *error)
{
    const std::optional<QByteArray> cipher = StringKeyedAes(passphrase).encrypt(archive.toHex().toUpper());
    if (!cipher)
        setError(error, QStringLiteral("the connection could not be encrypted"));
    return cipher.value_or(QByteArray());
}

std::optional<QVariantMap> ConnectionExportFile::decode(const QByteArray &bytes, const QString &passphrase,
                                                        QString *error)
{
    const std::optional<QByteArray> text = StringKeyedAes(passphrase).decrypt(bytes);
    if (!text) {
        setError(error, QStringLiteral("the file cannot be decrypted with this passphrase"));
        return std::nullopt;
    }
    if (!isHexText(*text)) {
        setError(error, QStringLiteral("the decrypted file is no hexadecimal text"));
        return std::nullopt;
    }
    const std::optional<QVariant> root = KeyedArchive::unarchive(QByteArray::fromHex(*text), error);
    if (!root)
        return std::nullopt;
    if (root->typeId() != QMetaType::QVariantMap) {
        setError(error, QStringLiteral("the archive holds no dictionary"));
        return std::nullopt;
    }
    return root->toMap();
}
