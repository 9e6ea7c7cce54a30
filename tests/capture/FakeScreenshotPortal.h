#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

// org.freedesktop.portal.Screenshot as a desktop offers it, on a bus of the test's own: it answers each request
// with the Response signal it was told to give.
class FakeScreenshotPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    struct Answer
    {
        uint response = 0;
        QVariantMap results;
    };

    explicit FakeScreenshotPortal(QDBusConnection bus);
    bool publish();

    Answer answer;
    QVariantMap lastOptions;

public slots:
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options);

private:
    QDBusConnection m_bus;
};
