// The desktop portal with global shortcuts, as KDE Plasma offers it, on the session bus for the real program. After
// every answer it writes the shortcuts bound now to LOG, one "TRIGGER = DESCRIPTION" a line; a test presses a
// trigger over the bus:
//   fake_global_shortcuts_portal LOG
//   dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /test net.quorvo.FerrywingTest.Press string:CTRL+ALT+s

#include "tests/support/FakeGlobalShortcutsPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSaveFile>

#include <cstdio>

namespace {

class PortalControl : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.quorvo.FerrywingTest")
public:
    explicit PortalControl(FakeGlobalShortcutsPortal &portal) : m_portal(portal) {}

public slots:
    int Press(const QString &trigger) { return m_portal.press(trigger); }

private:
    FakeGlobalShortcutsPortal &m_portal;
};

bool writeBound(const FakeGlobalShortcutsPortal &portal, const QString &path)
{
    QByteArray text;
    for (const FakeGlobalShortcutsPortal::Session &session : portal.sessions()) {
        for (const FakeGlobalShortcutsPortal::Shortcut &shortcut : session.shortcuts)
            text += QStringLiteral("%1 = %2\n").arg(shortcut.trigger, shortcut.description).toUtf8();
    }
    for (const QString &refusal : portal.refusals())
        text += "refused: " + refusal.toUtf8() + '\n';
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::fputs("usage: fake_global_shortcuts_portal LOG\n", stderr);
        return 2;
    }
    const QString log = application.arguments().at(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeGlobalShortcutsPortal portal(bus, true);
    PortalControl control(portal);
    if (!portal.publish() || !bus.registerObject(QStringLiteral("/test"), &control, QDBusConnection::ExportAllSlots)) {
        std::fputs("the portal could not take its name on the session bus\n", stderr);
        return 1;
    }
    QObject::connect(&portal, &FakeGlobalShortcutsPortal::called, [&portal, log] { writeBound(portal, log); });
    return writeBound(portal, log) ? application.exec() : 1;
}

#include "FakePortalTool.moc"
