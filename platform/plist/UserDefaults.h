#pragma once

#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

class QFileSystemWatcher;

// The user defaults of one domain, kept as a binary property list (mode 0600, written atomically).
// Values are property-list types: bool, integers, double, QString, QByteArray, QDateTime, QVariantList, QVariantMap.
// Safe from any thread.
class UserDefaults
{
public:
    using Observer = std::function<void()>;

    explicit UserDefaults(QString filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The application's domain: $XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist.
    static UserDefaults &standard();

    // A text counts as YES as the defaults system reads it: starting with Y, T or a non-zero digit ("YES", "1").
    static bool isTrue(const QString &text);

    QVariant object(const QString &key) const;  // invalid when absent
    bool boolValue(const QString &key) const;
    QString string(const QString &key) const;
    // A setting that defaults to fallback while it is absent or empty.
    QString string(const QString &key, const QString &fallback) const;
    QVariantList array(const QString &key) const;
    void setObject(const QString &key, const QVariant &value);  // an invalid value removes the key
    void remove(const QString &key);

    // Read-modify-write of one key under the store's lock, so concurrent changes (e.g. "queue") lose nothing.
    // change runs under the lock and must not call back into this store; an invalid result removes the key.
    void update(const QString &key, const std::function<QVariant(const QVariant &current)> &change);

    // Calls the observer after each change of the key's value, on the thread that changed it; changes another
    // program writes to the file are seen once followExternalChanges() runs, and reported on the main thread.
    int addObserver(const QString &key, Observer observer);
    void removeObserver(int id);
    // Reads the file again whenever another program replaces it (call on the main thread, once).
    void followExternalChanges();

    // Keys of run-time flags, which the program clears at each start: they live in memory only and the file never
    // holds them, since a flush to disk for each change costs more than the upload of a small file.
    void setRunTimeKeys(const QStringList &keys);

    // Every other change is written at once; this writes again only what an earlier write failed to store.
    bool synchronize();
    // Between these two, changes are kept in memory and synchronize() writes nothing: a burst of changes (a first
    // start makes a dozen) reaches the disk in one write, on release. Calls nest.
    void holdWrites();
    void releaseWrites();
    QString filePath() const;
    // Told, with the reason, when a change could not be written (the file keeps the values it held); again only
    // after a write has succeeded since. Runs on the thread that made the change, under the store's lock.
    void setWriteFailureHandler(std::function<void(const QString &reason)> handler);

private:
    void load();
    void reload();
    void notify(const QStringList &keys);
    std::optional<QVariantMap> readFile(QString *reason) const;
    // True when the key's value is now another.
    bool changeLocked(const QString &key, const QVariant &value);
    QVariantMap withoutRunTimeFlags(QVariantMap values) const;
    bool writeLocked(const QByteArray &contents);
    bool setDamagedFileAside();

    QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QSet<QString> m_runTimeKeys;
    // The file could not be read: it is kept under another name before the first write replaces it.
    bool m_damaged = false;
    // The values in memory differ from the file: the last write failed, or writes are held.
    bool m_unsaved = false;
    int m_holds = 0;
    std::function<void(const QString &reason)> m_writeFailed;
    bool m_failureReported = false;

    mutable QMutex m_observersMutex;
    std::multimap<QString, std::pair<int, Observer>> m_observers;
    int m_lastObserverId = 0;
    QPointer<QFileSystemWatcher> m_watcher;
};
