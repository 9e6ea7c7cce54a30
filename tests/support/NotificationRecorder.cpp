/*
 * Records alerts, desktop notifications and posted notifications by installing a presenter, a sink
 * and an observer in startRecording and removing them in stopRecording. The three lists are read
 * and cleared under one mutex because the hooks may fire on any thread.
 */
#include "tests/support/NotificationRecorder.h"

#include "platform/base/Dispatch.h"
#include "platform/desktop/UserNotifications.h"

void NotificationRecorder::startRecording()
{
    {
        QMutexLocker lock(&m_mutex);
        m_posted.clear();
        m_alerts.clear();
        m_delivered.clear();
    }
    Alert::setPresenter([this](const AlertRequest &request) {
        QMutexLocker lock(&m_mutex);
        m_alerts << request;
        return 0;
    });
    UserNotifications::setSink([this](const QString &title, const QString &text) {
        QMutexLocker lock(&m_mutex);
        m_delivered << DeliveredNotification{title, text};
    });
    m_observer = NotificationCenter::defaultCenter().addObserver({}, [this](const Notification &notification) {
        QMutexLocker lock(&m_mutex);
        // Dispatch::isMainThread() is asked inside the observer, so the flag records the thread
        // the observer ran on.
        m_posted << PostedNotification{notification.name, notification.userInfo, Dispatch::isMainThread()};
    });
}

void NotificationRecorder::stopRecording()
{
    // The observer is dropped first and then both hooks are emptied, so no callback into this
    // recorder stays installed once this returns.
    m_observer.reset();
    Alert::setPresenter({});
    UserNotifications::setSink({});
}

QList<PostedNotification> NotificationRecorder::posted(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    // Returns a filtered copy in posting order, built under the lock so a concurrent post can't
    // change the list while it is read.
    QList<PostedNotification> matching;
    for (const PostedNotification &notification : m_posted) {
        if (notification.name == name)
            matching << notification;
    }
    return matching;
}

QStringList NotificationRecorder::postedNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const PostedNotification &notification : m_posted)
        names << notification.name;
    return names;
}

void NotificationRecorder::clearPosted()
{
    QMutexLocker lock(&m_mutex);
    m_posted.clear();
}

QList<AlertRequest> NotificationRecorder::alerts() const
{
    QMutexLocker lock(&m_mutex);
    return m_alerts;
}

void NotificationRecorder::clearAlerts()
{
    QMutexLocker lock(&m_mutex);
    m_alerts.clear();
}

QList<DeliveredNotification> NotificationRecorder::delivered() const
{
    QMutexLocker lock(&m_mutex);
    return m_delivered;
}
