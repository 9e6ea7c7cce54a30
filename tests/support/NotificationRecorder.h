#pragma once

#include "platform/desktop/Alert.h"
#include "platform/base/NotificationCenter.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <ostream>

struct PostedNotification
{
    QString name;
    QVariantMap userInfo;
    bool onMainThread = false;
};

struct DeliveredNotification
{
    QString title;
    QString text;
    bool operator==(const DeliveredNotification &other) const = default;
};

inline void PrintTo(const DeliveredNotification &notification, std::ostream *stream)
{
    *stream << '{' << notification.title.toStdString() << " / " << notification.text.toStdString() << '}';
}

// While recording, every alert (answered with its first button), desktop notification and posted notification
// is kept, from whichever thread it comes.
class NotificationRecorder
{
public:
    // Starts afresh: what an earlier recording kept is dropped.
    void startRecording();
    void stopRecording();
    // A recorder that goes while its presenter is installed would be called after it is gone.
    ~NotificationRecorder() { stopRecording(); }

    QList<PostedNotification> posted(const QString &name) const;
    QStringList postedNames() const;
    void clearPosted();
    QList<AlertRequest> alerts() const;
    void clearAlerts();
    QList<DeliveredNotification> delivered() const;

private:
    mutable QMutex m_mutex;
    QList<PostedNotification> m_posted;
    QList<AlertRequest> m_alerts;
    QList<DeliveredNotification> m_delivered;
    NotificationCenter::Observer m_observer;
};
