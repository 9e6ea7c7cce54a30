#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's settings portal on the private session bus, answering only the colour scheme; switching the
// scheme sends the portal's change signal.
class FakeAppearancePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The portal on the private session bus; null when there is no bus.
    static FakeAppearancePortal *shared();
    void setDark(bool dark);

public slots:
    QDBusVariant Read(const QString &group, const QString &key);

private:
    bool start();

    bool m_dark = false;
};
