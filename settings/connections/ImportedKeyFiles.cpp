/*
 * Keeps the SSH key files copied for imported connections in one folder under the application
 * support directory, each named after its connection's key with the public key beside it. Both the
 * path lookup and the removal first have PrivateFiles::makeFolder accept the folder, so files are
 * only placed or deleted there.
 */
#include "settings/connections/ImportedKeyFiles.h"

#include "platform/base/Log.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "settings/SettingsStrings.h"

#include <QFile>
#include <QFileInfo>

namespace Exchange = SettingsStrings::Exchange;

QString ImportedKeyFiles::privateKeyPath(const QString &connectionKey, QString *error)
{
    const QString keys = folder();
    // The reason starts as the folder's name; makeFolder may replace it before it goes into the
    // error message.
    QString reason = Exchange::keyFolder;
    if (keys.isEmpty() || !PrivateFiles::makeFolder(keys, &reason)) {
        *error = Exchange::keyFolderFailed.arg(reason);
        return {};
    }
    return keys + QLatin1Char('/') + connectionKey;
}

void ImportedKeyFiles::remove(const QString &connectionKey)
{
    const QString keys = folder();
    // Nothing to do without a support directory, a key, or a folder that already exists; the
    // folder is never created here.
    if (keys.isEmpty() || connectionKey.isEmpty() || !QFileInfo::exists(keys))
        return;
    // Never removes through a link, nor in a folder others could have filled.
    if (QString reason; !PrivateFiles::makeFolder(keys, &reason)) {
        FW_LOG_ERROR(QStringLiteral("Not removing the key files of %1: %2").arg(connectionKey, reason));
        return;
    }
    const QString privatePath = keys + QLatin1Char('/') + connectionKey;
    // A missing file is no failure: a connection without a public key loses just its private one.
    QFile::remove(privatePath);
    QFile::remove(publicKeyPath(privatePath));
}

QString ImportedKeyFiles::publicKeyPath(const QString &privateKeyPath)
{
    // For example, ".../keys/abc" gives ".../keys/abc.pub".
    return privateKeyPath + QStringLiteral(".pub");
}

QString ImportedKeyFiles::folder()
{
    const QString support = FileLocations::applicationSupportDirectory();
    // An empty support directory gives an empty folder, which both callers treat as having no key
    // folder.
    return support.isEmpty() ? QString() : support + Exchange::keyFolder;
}
