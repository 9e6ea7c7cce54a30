/*
 * Carries data of earlier versions over at launch. importOldHistory copies each entry of the old
 * history list into the history store and writes a private binary property-list backup of the
 * list. It then saves the store and clears the old list only when the counts match and the backup
 * was written; a settings flag stops later runs. landingPageUpgrade reads a legacy template file
 * once and hands its text to the caller's save function. Both store their flags and synchronize
 * the defaults at the end.
 */
#include "core/upgrade/FirstRunUpgrades.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

FirstRunUpgrades::FirstRunUpgrades(SecureDefaults &settings, HistoryStore &history, QString applicationSupportFolder)
    : m_settings(settings),
      m_history(history),
      m_applicationSupportFolder(std::move(applicationSupportFolder))
{
}

void FirstRunUpgrades::importOldHistory()
{
    UserDefaults &defaults = m_settings.defaults();
    if (m_settings.value(CoreSettings::oldHistoryImport)) {
        FW_LOG_INFO(QStringLiteral("Already imported old history, skipping!"));
        return;
    }
    const QVariantList oldHistory = m_settings.value(CoreSettings::history);
    if (oldHistory.isEmpty())
        return;
    FW_LOG_INFO(QStringLiteral("Importing old history items: %1").arg(oldHistory.size()));
    // Each entry is imported on its own; importEntry skips one whose identifier is already in the
    // store, so a repeated run does not double rows.
    for (const QVariant &entry : oldHistory)
        importEntry(entry.toMap());

    // The folder and file name are joined with no separator added, so one of them must supply it.
    const QString backupPath = m_applicationSupportFolder + CoreStrings::historyBackupFile;
    const bool backedUp = writeBackup(oldHistory, backupPath);
    if (backedUp)
        FW_LOG_INFO(QStringLiteral("Backup file written to %1").arg(backupPath));
    else
        FW_LOG_ERROR(QStringLiteral("Failed to write backup file to %1!").arg(backupPath));
    // The store is saved whether or not the backup was written, so imported rows persist either
    // way.
    m_history.save();

    // The whole store is counted, not just the rows added. 10 old entries into an empty store give
    // 10 and a match; 10 into a store that already held 2 other uploads give 12, and the old list
    // stays.
    if (m_history.uploadHistory().size() == oldHistory.size()) {
        FW_LOG_INFO(QStringLiteral("New database object count is matching, deleting old database if backup was "
                                   "successful!"));
        if (backedUp)
            m_settings.setValue(CoreSettings::history, QVariantList());
    } else {
        FW_LOG_WARNING(QStringLiteral("New database object count does not match old database object count!"));
    }
    // The flag is set even after a mismatch or a failed backup, so the import runs once and the
    // old list is left in the settings.
    m_settings.setValue(CoreSettings::oldHistoryImport, true);
    defaults.synchronize();
}

void FirstRunUpgrades::importEntry(const QVariantMap &entry)
{
    const QString identifier = entry.value(CoreStrings::identifier).toString();
    FW_LOG_INFO(QStringLiteral("Importing upload %1 (%2)")
                    .arg(identifier, entry.value(CoreStrings::originalFilename).toString()));
    QVariantMap record = entry;
    // The date is added to the copy, not to the list being iterated; the current UTC time stands
    // in for a missing date.
    if (!record.contains(CoreStrings::date)) {
        FW_LOG_WARNING(QStringLiteral("Warning, date missing, setting to current date"));
        record.insert(CoreStrings::date, QDateTime::currentDateTimeUtc());
    }
    // An upload already stored under this identifier is kept as it is, and the entry is dropped.
    if (m_history.uploadById(identifier)) {
        FW_LOG_WARNING(QStringLiteral("Warning, already imported, skipping..."));
        return;
    }
    m_history.newUploadFromDict(record);
    FW_LOG_INFO(QStringLiteral("Successfully imported!"));
}

// The old entries may name private files, so only the user may read the copy.
bool FirstRunUpgrades::writeBackup(const QVariantList &oldHistory, const QString &path)
{
    const QByteArray contents = PropertyList::toBinary(oldHistory);
    // An empty serialization counts as a failed backup, so nothing is written and the caller keeps
    // the old list.
    return !contents.isEmpty() && PrivateFiles::write(path, contents);
}

void FirstRunUpgrades::landingPageUpgrade(const QString &documentsFolder,
                                          const std::function<void(const QString &)> &saveCustomLandingPage)
{
    QFile legacy(documentsFolder + QLatin1Char('/') + CoreStrings::legacyLandingPageFile);
    // A file that exists but cannot be opened leaves the flag unset, so the next launch tries
    // again.
    if (!legacy.exists() || m_settings.value(CoreSettings::legacyLandingPageImported))
        return;
    if (!legacy.open(QIODevice::ReadOnly)) {
        FW_LOG_ERROR(QStringLiteral("Cannot read the legacy landing page %1: %2")
                         .arg(legacy.fileName(), legacy.errorString()));
        return;
    }
    // The whole file is read and decoded as UTF-8; the imported flag is set only after the
    // callback returns.
    saveCustomLandingPage(QString::fromUtf8(legacy.readAll()));
    // Landing-page sync belongs to the sync service, which this build does not include.
    m_settings.setValue(CoreSettings::legacyLandingPageImported, true);
    m_settings.defaults().synchronize();
}
