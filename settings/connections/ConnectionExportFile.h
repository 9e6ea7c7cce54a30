#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The bytes of a ".ferrywingconnection" file: the dictionary as a keyed archive, written as upper-case hexadecimal
// text, encrypted with the passphrase by string-keyed AES. No header, so that every platform reads every file.
class ConnectionExportFile
{
public:
    // Real files hold a few kilobytes; an import reads no more than this.
    static constexpr qint64 largestFile = 256 * 1024;

    static QByteArray encode(const QVariantMap &dictionary, const QString &passphrase, QString *error = nullptr);
    // The file of an archive: 16 x (floor(2n / 16) + 1) bytes for an archive of n bytes.
    static QByteArray encodeArchive(const QByteArray &archive, const QString &passphrase, QString *error = nullptr);
    // nullopt, with the reason, for a wrong passphrase or a damaged file.
    static std::optional<QVariantMap> decode(const QByteArray &bytes, const QString &passphrase,
                                             QString *error = nullptr);
};
