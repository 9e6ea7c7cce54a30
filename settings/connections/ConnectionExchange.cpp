/*
 * Moves connections into and out of passphrase-protected files and stores imported ones through
 * ConnectionRecords. Export reads the record's secret, has ConnectionExport build a dictionary and
 * ConnectionExportFile encode it, then writes it with PrivateFiles. Import reads at most one byte
 * past the size limit and decodes the file. It then checks field types, the key path and the
 * version before turning the dictionary into a ConnectionExport::Imported, and asks first when a
 * stored record has the same key. Storing writes the key files first, then the secrets, then the
 * record, and reloads the connections table.
 */
#include "settings/connections/ConnectionExchange.h"

#include "core/CoreEvents.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"
#include "settings/connections/ConnectionExport.h"
#include "settings/connections/ConnectionExportFile.h"
#include "settings/connections/ConnectionRecordSecrets.h"
#include "settings/connections/ConnectionRecords.h"
#include "settings/connections/ImportedKeyFiles.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Exchange = SettingsStrings::Exchange;
namespace Field = ConnectionFields::Field;

ConnectionExchange::ConnectionExchange(ConnectionRecords &records) : m_records(records)
{
}

QString ConnectionExchange::suggestedExportPath(const ConnectionRecord &record)
{
    // Falls back to the home folder when the Documents location is empty or is no folder. The file
    // name is the key, a dot and the extension.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QDir folder(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    return folder.filePath(record.key() + QLatin1Char('.') + Exchange::extension);
}

std::optional<QVariantMap> ConnectionExchange::exportConnection(const ConnectionRecord &record,
                                                                const QString &passphrase, const QString &path)
{
    // The secret kind comes from the record type's descriptor, so the secret is read from the
    // keychain under that kind and the record key.
    const QString secret =
        ConnectionRecordSecrets::read(record.key(), ConnectorRegistry::shared().descriptor(record.type()).secretKind);
    const QVariantMap dictionary = ConnectionExport::dictionary(record, secret);
    QString error;
    // An empty result stands for an encoding failure, and error then holds the reason for the
    // shared alert below.
    const QByteArray bytes = ConnectionExportFile::encode(dictionary, passphrase, &error);
    // The secret is in the file: nobody else may read it, and a failed write leaves what was there.
    if (bytes.isEmpty() || !PrivateFiles::write(path, bytes, &error)) {
        FW_LOG_ERROR(QStringLiteral("Export failed: %1").arg(error));
        Alert::show({Exchange::exportFailed, error});
        return std::nullopt;
    }
    return dictionary;
}

void ConnectionExchange::importConnection(const QString &path, const QString &passphrase, QObject *context)
{
    QFile file(path);
    QString error;
    std::optional<QVariantMap> dictionary;
    if (file.open(QIODevice::ReadOnly)) {
        // Reading largestFile + 1 bytes at most is enough to tell an oversized file from one at
        // the limit without reading all of it. For a limit of 1000, a 5000-byte file yields 1001
        // bytes and is refused.
        const QByteArray bytes = file.read(ConnectionExportFile::largestFile + 1);
        if (bytes.size() > ConnectionExportFile::largestFile) {
            refuseImport(Exchange::tooLarge.arg(ConnectionExportFile::largestFile / 1024));
            return;
        }
        dictionary = ConnectionExportFile::decode(bytes, passphrase, &error);
    } else {
        error = file.errorString();
    }
    if (!dictionary) {
        FW_LOG_ERROR(Exchange::exceptionLog.arg(error));
        Alert::show({Exchange::importFailed, {}});
        return;
    }
    // A decoded but empty dictionary gets the same alert as one that failed to decode, with no log
    // line.
    if (dictionary->isEmpty()) {
        Alert::show({Exchange::importFailed, {}});
        return;
    }
    // The type check runs first, so the key path and version below are read only from fields of
    // the expected types.
    if (const std::optional<QString> wrongField = ConnectionExport::fieldTypeError(*dictionary)) {
        refuseImport(*wrongField);
        return;
    }
    if (const std::optional<QString> wrongKeyPath = ConnectionExport::keyPathError(*dictionary)) {
        refuseImport(*wrongKeyPath);
        return;
    }
    // A missing version reads as 0 through toLongLong, so it counts as older, as long as
    // ConnectionExport::version is positive.
    if (dictionary->value(QStringLiteral("version")).toLongLong() < ConnectionExport::version) {
        Alert::show({Exchange::olderVersion, {}});
        return;
    }
    const ConnectionExport::Imported imported = ConnectionExport::imported(*dictionary, Clock::now());
    // A null record means no stored connection has the key, which imported() has already checked
    // or replaced, so the import is stored without asking.
    const ConnectionRecord stored = m_records.connection(imported.record.key());
    if (stored.isNull()) {
        store(imported);
        return;
    }
    // The lambda keeps a copy of imported. Answer 0 is replaceButton, and Cancel or any other
    // answer stores nothing.
    Alert::ask({Exchange::replaceTitle.arg(stored.name()), Exchange::replaceMessage,
                {Exchange::replaceButton, SettingsStrings::Editor::cancel}},
               [this, imported](int answer) {
                   if (answer == 0)
                       store(imported);
               },
               context);
}

void ConnectionExchange::store(ConnectionExport::Imported imported)
{
    QString error;
    // If a key file fails, nothing else is written. A private key file already written stays on
    // disk if the public one then fails.
    if (!storeKeyFiles(imported, &error)) {
        refuseImport(error);
        return;
    }
    for (auto secret = imported.secrets.begin(); secret != imported.secrets.end(); ++secret)
        ConnectionRecordSecrets::write(imported.record.key(), secret.key(), secret.value());
    // distinctName is given the record's own key, so the stored name can change from what the file
    // carried.
    imported.record.setName(m_records.distinctName(imported.record.name(), imported.record.key()));
    m_records.saveConnection(imported.record);
    CoreEvents::reloadConnectionsTable();
}

bool ConnectionExchange::storeKeyFiles(ConnectionExport::Imported &imported, QString *error)
{
    // A public key text alone is never written, because takeKeyTexts only keeps one when there is
    // a private key.
    if (imported.privateKey.isEmpty())
        return true;
    const QString privatePath = ImportedKeyFiles::privateKeyPath(imported.record.key(), error);
    if (privatePath.isEmpty())
        return false;
    if (!PrivateFiles::write(privatePath, imported.privateKey.toUtf8(), error))
        return false;
    imported.record.setKeyFile(Field::privateKeyBookmark, privatePath);
    if (imported.publicKey.isEmpty())
        return true;
    // The public key path is derived from the private path, so both files sit side by side.
    const QString publicPath = ImportedKeyFiles::publicKeyPath(privatePath);
    if (!PrivateFiles::write(publicPath, imported.publicKey.toUtf8(), error))
        return false;
    imported.record.setKeyFile(Field::publicKeyBookmark, publicPath);
    return true;
}

void ConnectionExchange::refuseImport(const QString &reason)
{
    FW_LOG_ERROR(Exchange::exceptionLog.arg(reason));
    Alert::show({Exchange::importRefused, reason});
}
