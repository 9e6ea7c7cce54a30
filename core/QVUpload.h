#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// One entry of the upload history, wrapped for one delete of its file from the server it went to.
class QVUpload
{
public:
    explicit QVUpload(QVariantMap data);
    QVariant valueForKey(const QString &key) const;
    bool fromSync() const;
    void setFromSync(bool fromSync);
    // On the main thread. `finished` runs once, on the main thread: true when the server confirmed the delete
    // (or the record says the file is already gone), false when it was refused, failed or stopped (the alerts and
    // the engine's messages have then told the user why).
    void deleteFromServer(std::function<void(bool deleted)> finished);

private:
    QVariantMap m_data;
    bool m_fromSync = false;
};
