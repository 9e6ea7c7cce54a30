#include "settings/connections/ImportedKeyFiles.h"

#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "settings/SettingsStrings.h"

#include <QDir>
#include <QFile>

namespace Exchange = SettingsStrings::Exchange;

QString ImportedKeyFiles::privateKeyPath(const QString &connectionKey, QString *error)
{
    const QString keys = folder();
    if (keys.isEmpty() || !QDir().mkpath(keys)) {
        *error = Exchange::keyFolderFailed.arg(keys.isEmpty() ? Exchange::keyFolder : keys);
        return {};
    }
    PrivateFiles::restrict(keys);
    return keys + QLatin1Char('/') + connectionKey;
}

void ImportedKeyFiles::remove(const QString &connectionKey)
{
    const QString keys = folder();
    if (keys.isEmpty() || connectionKey.isEmpty())
        return;
    const QString privatePath = keys + QLatin1Char('/') + connectionKey;
    QFile::remove(privatePath);
    QFile::remove(publicKeyPath(privatePath));
}

QString ImportedKeyFiles::publicKeyPath(const QString &privateKeyPath)
{
    return privateKeyPath + QStringLiteral(".pub");
}

QString ImportedKeyFiles::folder()
{
    const QString support = FileLocations::applicationSupportDirectory();
    return support.isEmpty() ? QString() : support + Exchange::keyFolder;
}
