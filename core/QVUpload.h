#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// One entry of the upload history, wrapped for one delete of its file from the server it went to: the one place
// that turns the entry's connection type into the upload engine's delete operations. Made for one delete and
// dropped afterwards; the delete it starts does not need it any more.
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
    // The key of the connection the entry went through; empty, after telling the user why, when there is none.
    QString connectionKey() const;
    void refuse(const QString &informativeText) const;

    QVariantMap m_data;
    bool m_fromSync = false;
};
