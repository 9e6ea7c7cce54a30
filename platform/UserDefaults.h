#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// The user defaults of one domain, kept as a binary property list (mode 0600, written atomically).
// Values are property-list types: bool, integers, double, QString, QByteArray, QDateTime, QVariantList, QVariantMap.
// Safe from any thread.
class UserDefaults
{
public:
    explicit UserDefaults(QString filePath);

    // The application's domain: $XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist.
    static UserDefaults &standard();

    QVariant object(const QString &key) const;  // invalid when absent
    bool boolValue(const QString &key) const;
    QString string(const QString &key) const;
    QVariantList array(const QString &key) const;
    void setObject(const QString &key, const QVariant &value);  // an invalid value removes the key
    void remove(const QString &key);

    // Read-modify-write of one key under the store's lock, so concurrent changes (e.g. "queue") lose nothing.
    // change runs under the lock and must not call back into this store; an invalid result removes the key.
    void update(const QString &key, const std::function<QVariant(const QVariant &current)> &change);

    // Every change is written at once; this writes again only what an earlier write failed to store.
    bool synchronize();
    QString filePath() const;

private:
    void load();
    void changeLocked(const QString &key, const QVariant &value);
    bool writeLocked(const QByteArray &contents);
    bool setDamagedFileAside();

    QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    // The file could not be read: it is kept under another name before the first write replaces it.
    bool m_damaged = false;
    // The values in memory differ from the file because the last write failed.
    bool m_unsaved = false;
};
