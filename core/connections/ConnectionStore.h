#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class SecureDefaults;

// The user's storage connections: one encrypted map "connections" (key -> record) and "activeConnection".
class ConnectionStore
{
public:
    explicit ConnectionStore(SecureDefaults &settings);

    QVariantMap getConnections() const;  // empty when absent or unreadable
    bool hasConnections() const;
    void saveConnections(const QVariantMap &connections);
    // Replaces the record under key, or adds it.
    void saveConnection(const QString &key, const QVariantMap &record);
    QVariantMap getConnectionWithKey(const QString &key) const;  // empty when missing
    // The same with its "key" filled in, as uploads, tests and deletes hand it on.
    QVariantMap connectionWithKey(const QString &key) const;
    void setActiveConnection(const QString &key);
    QString activeConnectionKey() const;
    QVariantMap getCurrectlyActiveConnection() const;  // empty when none
    QVariantList getConnectionsDictionaryCorrectlySorted() const;
    // The name, or with " (2)", " (3)"… the first no connection but the one under key bears, so that connections
    // named after the same account stay apart in lists.
    QString distinctName(const QString &name, const QString &key) const;

    static QVariantList mergeSort(const QVariantList &records);
    static QVariantList merge(const QVariantList &left, const QVariantList &right);
    static QString UUIDString();

    // Run before a save, e.g. so the connection chooser drops its cached window.
    void setWillSaveHook(std::function<void()> hook);

private:
    SecureDefaults &m_settings;
    std::function<void()> m_willSave;
};
