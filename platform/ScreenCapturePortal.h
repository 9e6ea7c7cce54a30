#pragma once

#include "platform/ScreenCapture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

// Wayland: the desktop portal's Screenshot request (org.freedesktop.portal.Screenshot). The desktop takes the
// picture, with its own selection interface for an area, and answers with the Response signal of the request.
class ScreenCapturePortal : public QObject, public ScreenCapture
{
    Q_OBJECT
public:
    explicit ScreenCapturePortal(QDBusConnection bus = QDBusConnection::sessionBus());
    void capture(Area area, Completion done) override;

private slots:
    void requestAnswered(const QDBusMessage &response);

private:
    QString requestPath(const QString &token) const;
    void follow(const QString &path);
    void unfollow(const QString &path);
    void finish(const QString &path, const Result &result);
    static Result resultOf(uint response, const QVariantMap &results);

    QDBusConnection m_bus;
    QHash<QString, Completion> m_pending;  // by request object path
};
