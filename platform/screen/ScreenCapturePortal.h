#pragma once

#include "platform/screen/ScreenCapture.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// Wayland: the desktop portal's Screenshot request (org.freedesktop.portal.Screenshot). The desktop takes the
// picture, with its own selection interface for an area, and answers with the Response signal of the request.
class ScreenCapturePortal : public QObject, public ScreenCapture
{
    Q_OBJECT
public:
    explicit ScreenCapturePortal(QDBusConnection bus = QDBusConnection::sessionBus());
    void capture(Area area, Completion done) override;

private:
    static Result resultOf(Area area, uint response, const QVariantMap &results);

    QDBusConnection m_bus;
};
