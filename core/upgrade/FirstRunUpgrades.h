#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

class HistoryStore;
class SecureDefaults;

// What launching does once with data of earlier versions: the old history list moves into the history store (with
// a backup file), and a legacy landing-page template in the Documents folder becomes the custom landing page.
class FirstRunUpgrades
{
public:
    FirstRunUpgrades(SecureDefaults &settings, HistoryStore &history, QString applicationSupportFolder);

    // Runs at every launch until an old list was found and handled.
    void importOldHistory();
    void landingPageUpgrade(const QString &documentsFolder,
                            const std::function<void(const QString &text)> &saveCustomLandingPage);

private:
    void importEntry(const QVariantMap &entry);
    bool writeBackup(const QVariantList &oldHistory, const QString &path);

    SecureDefaults &m_settings;
    HistoryStore &m_history;
    QString m_applicationSupportFolder;
};
