/*
 * Keeps one dictionary of settings in memory under m_mutex and mirrors it to a binary
 * property-list file. Every change goes through changeLocked, which checks that the new dictionary
 * converts to a property list. Unless writes are held or the key is a run-time flag, it then
 * writes the dictionary at once through writeLocked. m_unsaved marks memory as ahead of the file:
 * synchronize and releaseWrites retry from it, and reload will not replace values while it is set.
 * Observers are copied out under their own mutex and called after both locks are released, so an
 * observer may read or change the store.
 */
#include "platform/plist/UserDefaults.h"

#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/base/Log.h"
#include "platform/plist/PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QSet>

namespace {

const QString domainFileName = QStringLiteral("net.quorvo.Ferrywing.plist");

QString standardFilePath()
{
    const QString folder = FileLocations::configDirectory();
    // The folder is joined without adding a separator. An empty folder gives an empty path, so
    // load reads nothing and every write is refused, which keeps the store in memory only.
    return folder.isEmpty() ? QString() : folder + domainFileName;
}

// Only the last folder is made owner-only; its parents get default permissions, and a folder that
// already exists is accepted whatever its mode.
bool createFolder(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        return true;
    }
    const QFileInfo folder(path);
    return QDir().mkpath(folder.path())
        && QDir(folder.path()).mkdir(folder.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath))
{
    // A missing file leaves the store empty without marking it damaged.
    load();
}

// The watcher belongs to the application, which may outlive this store.
UserDefaults::~UserDefaults()
{
    // The QPointer reads null once the application has deleted the watcher, so the delete then
    // does nothing.
    delete m_watcher.data();
}

UserDefaults &UserDefaults::standard()
{
    // Made on the first call, which fixes the path for the rest of the run.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QVariant UserDefaults::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    // An absent key gives an invalid QVariant.
    return m_values.value(key);
}

// Trace: " -007x" trims to "-007x", loses the sign to "007x" and the zeros to "7x", and '7' makes
// it true. "0" and "-00" become empty and are false, while "10" is true.
bool UserDefaults::isTrue(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.startsWith('+') || rest.startsWith('-')) {
        rest.remove(0, 1);
    }
    while (rest.startsWith('0')) {
        rest.remove(0, 1);
    }
    return !rest.isEmpty() && QStringLiteral("YyTt123456789").contains(rest.front());
}

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant value = object(key);
    // Only strings are parsed as text. Numbers and bools go through toBool, so any non-zero value
    // is true. Every other type, and an absent key, is false.
    if (value.typeId() == QMetaType::QString) {
        return isTrue(value.toString());
    }
    return PropertyList::isNumber(value) && value.toBool();
}

QString UserDefaults::string(const QString &key, const QString &fallback) const
{
    // Goes through the one-argument overload, so a value of a non-string, non-number type counts
    // as absent too.
    const QString configured = string(key);
    return configured.isEmpty() ? fallback : configured;
}

QString UserDefaults::string(const QString &key) const
{
    const QVariant value = object(key);
    // Numbers become text, e.g. 3 gives "3" and true gives "true"; arrays, dictionaries and data
    // give an empty string.
    if (value.typeId() == QMetaType::QString || PropertyList::isNumber(value)) {
        return value.toString();
    }
    return {};
}

QVariantList UserDefaults::array(const QString &key) const
{
    const QVariant value = object(key);
    // A QStringList is converted element by element into a QVariantList.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        return value.toList();
    }
    return {};
}

void UserDefaults::setObject(const QString &key, const QVariant &value)
{
    // Capturing value by reference holds because the lambda runs inside update, before this call
    // returns.
    update(key, [&value](const QVariant &) { return value; });
}

void UserDefaults::remove(const QString &key)
{
    setObject(key, QVariant());
}

void UserDefaults::update(const QString &key, const std::function<QVariant(const QVariant &)> &change)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        // change runs while m_mutex is held, and QMutex is not recursive, so a call back into the
        // store would deadlock. notify runs only after the lock is released.
        changed = changeLocked(key, change(m_values.value(key)));
    }
    if (changed) {
        notify({key});
    }
}

int UserDefaults::addObserver(const QString &key, Observer observer)
{
    QMutexLocker locker(&m_observersMutex);
    // Ids count up from 1 and are not reused. A key may have any number of observers.
    m_observers.emplace(key, std::make_pair(++m_lastObserverId, std::move(observer)));
    return m_lastObserverId;
}

void UserDefaults::removeObserver(int id)
{
    QMutexLocker locker(&m_observersMutex);
    // An unknown id removes nothing.
    std::erase_if(m_observers, [id](const auto &entry) { return entry.second.first == id; });
}

void UserDefaults::notify(const QStringList &keys)
{
    // The observers are copied so they run without m_observersMutex held. An observer removed
    // after this copy still gets this one call.
    std::vector<Observer> observers;
    {
        QMutexLocker locker(&m_observersMutex);
        for (const QString &key : keys) {
            const auto [first, last] = m_observers.equal_range(key);
            for (auto entry = first; entry != last; ++entry) {
                observers.push_back(entry->second.second);
            }
        }
    }
    for (const Observer &observer : observers) {
        observer();
    }
}

// The file is replaced as a whole, so it is the folder that shows a new version.
void UserDefaults::followExternalChanges()
{
    // A second call returns without making a second watcher. The folder is created first so there
    // is something to watch.
    if (m_watcher || m_filePath.isEmpty() || !createFolder(QFileInfo(m_filePath).path())) {
        return;
    }
    // The watcher's signal runs reload in the thread where the watcher was made.
    m_watcher = new QFileSystemWatcher({QFileInfo(m_filePath).path()}, QCoreApplication::instance());
    // Every change in the folder triggers this, including this store's own writes and a damaged
    // file being renamed; those read back equal and notify nothing.
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, [this] { reload(); });
}

// Our own writes read back unchanged; values not yet saved here, and run-time flags, are never replaced by the
// file's.
void UserDefaults::reload()
{
    QStringList changedKeys;
    {
        QMutexLocker locker(&m_mutex);
        // The file is read under the lock. A failed read logs nothing and keeps the values in
        // memory.
        std::optional<QVariantMap> contents = readFile(nullptr);
        // While changes are unsaved, the file is older than memory and taking its values would
        // lose them.
        if (m_unsaved || !contents) {
            return;
        }
        // Run-time keys are taken from memory, so the file can neither set nor clear them, and
        // they do not make the comparison below differ.
        for (const QString &key : std::as_const(m_runTimeKeys)) {
            if (m_values.contains(key))
                contents->insert(key, m_values.value(key));
            else
                contents->remove(key);
        }
        if (*contents == m_values) {
            return;
        }
        // The union covers keys that were added and keys that were removed; value() gives an
        // invalid QVariant for a missing key, so either side shows a difference.
        QSet<QString> keys(m_values.keyBegin(), m_values.keyEnd());
        keys.unite(QSet<QString>(contents->keyBegin(), contents->keyEnd()));
        for (const QString &key : keys) {
            if (m_values.value(key) != contents->value(key)) {
                changedKeys << key;
            }
        }
        m_values = *contents;
    }
    notify(changedKeys);
}

void UserDefaults::setRunTimeKeys(const QStringList &keys)
{
    QMutexLocker locker(&m_mutex);
    // Values already stored under the new keys stay in memory; the next write leaves them out of
    // the file.
    m_runTimeKeys = QSet<QString>(keys.begin(), keys.end());
}

bool UserDefaults::synchronize()
{
    QMutexLocker locker(&m_mutex);
    // With nothing unsaved this returns true without writing. While writes are held it returns
    // false. Otherwise it returns whether the write succeeded.
    return !m_unsaved || (m_holds == 0 && writeLocked(PropertyList::toBinary(withoutRunTimeFlags(m_values))));
}

void UserDefaults::holdWrites()
{
    QMutexLocker locker(&m_mutex);
    ++m_holds;
}

void UserDefaults::releaseWrites()
{
    QMutexLocker locker(&m_mutex);
    // Only the outermost release writes, and only when a change was made while held. On failure
    // m_unsaved stays set for synchronize.
    if (--m_holds == 0 && m_unsaved)
        writeLocked(PropertyList::toBinary(withoutRunTimeFlags(m_values)));
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

void UserDefaults::setWriteFailureHandler(std::function<void(const QString &reason)> handler)
{
    QMutexLocker locker(&m_mutex);
    // The handler is called from writeLocked with m_mutex held.
    m_writeFailed = std::move(handler);
}

void UserDefaults::load()
{
    if (m_filePath.isEmpty() || !QFile::exists(m_filePath)) {
        return;
    }
    QString reason;
    if (const std::optional<QVariantMap> contents = readFile(&reason)) {
        m_values = *contents;
        return;
    }
    // The first write renames this file aside instead of overwriting it.
    m_damaged = true;
    FW_LOG_WARNING(QStringLiteral("The user defaults in %1 cannot be read (%2); starting with empty defaults, "
                                  "the file is kept under another name when they are first saved")
                       .arg(m_filePath, reason));
}

std::optional<QVariantMap> UserDefaults::readFile(QString *reason) const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) {
            *reason = file.errorString();
        }
        return std::nullopt;
    }
    const std::optional<QVariant> contents = PropertyList::read(file.readAll(), reason);
    if (!contents) {
        return std::nullopt;
    }
    // A readable property list whose top level is not a dictionary counts as unreadable, so load
    // marks the file as damaged.
    if (contents->typeId() != QMetaType::QVariantMap) {
        if (reason) {
            *reason = QStringLiteral("not a dictionary");
        }
        return std::nullopt;
    }
    return contents->toMap();
}

bool UserDefaults::changeLocked(const QString &key, const QVariant &value)
{
    const QVariant previous = m_values.value(key);
    // Run-time keys are kept in memory only: no conversion check, no write, and m_unsaved is left
    // as it was.
    if (m_runTimeKeys.contains(key)) {
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
        return previous != value;
    }
    // Nothing to write: the file holds this value already, and its flush to disk costs milliseconds.
    if (previous == value && !m_unsaved) {
        return false;
    }
    // Working on a copy leaves m_values untouched when the value is refused.
    QVariantMap changed = m_values;
    if (value.isValid()) {
        changed.insert(key, value);
    } else {
        changed.remove(key);
    }
    // A value without a property-list form is refused here, so it cannot keep the file from being written. While
    // writes are held the value is checked alone: the whole file, written once, takes as long as it is large.
    QString error;
    const bool held = m_holds > 0;
    const QByteArray contents = held ? QByteArray() : PropertyList::toBinary(withoutRunTimeFlags(changed), &error);
    // While writes are held, a removal (an invalid value) always passes the check.
    const bool writable =
        held ? !value.isValid() || !PropertyList::toBinary(value, &error).isEmpty() : !contents.isEmpty();
    if (!writable) {
        FW_LOG_WARNING(QStringLiteral("Cannot store the user default %1: %2").arg(key, error));
        return false;
    }
    m_values = changed;
    if (held)
        m_unsaved = true;
    else if (!m_runTimeKeys.contains(key))
        writeLocked(contents);
    // Returns true when the value changed even if the write failed, so observers hear of it;
    // m_unsaved keeps the change for a retry.
    return previous != value;
}

QVariantMap UserDefaults::withoutRunTimeFlags(QVariantMap values) const
{
    for (const QString &key : m_runTimeKeys)
        values.remove(key);
    return values;
}

bool UserDefaults::writeLocked(const QByteArray &contents)
{
    // Set first, so every early return below leaves memory marked unsaved.
    m_unsaved = true;
    if (m_filePath.isEmpty()) {
        FW_LOG_WARNING(QStringLiteral("The user defaults have no file; changes are kept in memory only"));
        return false;
    }
    if (!createFolder(QFileInfo(m_filePath).path())) {
        FW_LOG_WARNING(QStringLiteral("Cannot create the folder of %1").arg(m_filePath));
        return false;
    }
    // If the rename fails, nothing is written, so the unreadable file is not lost.
    if (m_damaged && !setDamagedFileAside()) {
        return false;
    }
    QString error;
    if (!PrivateFiles::write(m_filePath, contents, &error)) {
        FW_LOG_WARNING(QStringLiteral("Cannot write the user defaults: %1").arg(error));
        // Once per run of failures: each change while the disk is full would say the same again.
        if (!m_failureReported && m_writeFailed)
            m_writeFailed(error);
        // Set even when no handler is installed, so the first handler call only comes after a
        // write succeeds again.
        m_failureReported = true;
        return false;
    }
    m_unsaved = false;
    m_failureReported = false;
    return true;
}

bool UserDefaults::setDamagedFileAside()
{
    // The UTC time to the millisecond keeps separate damaged copies apart.
    const QString keptPath = QStringLiteral("%1.damaged-%2")
                                 .arg(m_filePath, QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss-zzz"));
    // A file that has vanished meanwhile leaves nothing to keep, and the flag is cleared anyway.
    if (QFile::exists(m_filePath)) {
        if (!QFile::rename(m_filePath, keptPath)) {
            FW_LOG_WARNING(QStringLiteral("Cannot keep the unreadable user defaults as %1; they stay unchanged").arg(keptPath));
            return false;
        }
        FW_LOG_WARNING(QStringLiteral("The unreadable user defaults were kept as %1").arg(keptPath));
    }
    m_damaged = false;
    return true;
}
