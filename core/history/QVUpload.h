#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class ConnectionStore;
class UploadDeleter;

// One entry of the upload history, wrapped for one delete of its file from the server it went to: it finds the
// connection the entry went through and hands the entry to the upload engine's delete. Made for one delete and
// dropped afterwards; the delete it starts does not need it any more.
class QVUpload
{
public:
    // What a delete needs of the program around the history.
    struct Services
    {
        const ConnectionStore &connections;  // where the entry's connection is looked up
        std::shared_ptr<UploadDeleter> deleter;  // the upload engine's delete; null until it has plugged in
        // Tells history sync of a change ("delete"); empty while sync is not set up.
        std::function<void(const QVariantMap &record, const QString &action)> sendUpdate;
    };

    QVUpload(QVariantMap data, Services services);
    QVariant valueForKey(const QString &key) const;
    bool fromSync() const;
    void setFromSync(bool fromSync);
    // On the main thread. `finished` runs once, on the main thread, and tells whether the entry may leave the
    // history: true when the server confirmed the delete, the record says the file is already gone, or no connection
    // here can delete it any more (after the alert saying so); false when the delete was refused, failed or stopped
    // (the engine's messages have then told the user why), so the entry of a file still out there stays findable.
    void deleteFromServer(std::function<void(bool removeEntry)> finished);

private:
    // The key of the connection the entry went through; empty when there is none here.
    QString connectionKey() const;
    void explainNoConnection(std::function<void(bool removeEntry)> finished) const;

    QVariantMap m_data;
    Services m_services;
    bool m_fromSync = false;
};
