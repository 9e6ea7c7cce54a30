/*
 * Stands in for the desktop's file manager on the session bus: it exports its slots at the
 * FileManager1 path and claims the service name, so every ShowItems call lands in `shown`.
 */
#include "tests/settings/panes/FakeFileManager.h"

#include <QDBusConnection>

namespace {
const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");
}

bool FakeFileManager::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The && chain stops at the first failure, and only full success lets the destructor
    // unregister anything.
    m_registered = bus.isConnected() && bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
                   bus.registerService(service);
    return m_registered;
}

FakeFileManager::~FakeFileManager()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(service);
    bus.unregisterObject(path);
}

void FakeFileManager::ShowItems(const QStringList &uris, const QString &)
{
    shown << uris;
}
