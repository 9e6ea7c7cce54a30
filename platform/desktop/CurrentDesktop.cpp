#include "platform/desktop/CurrentDesktop.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// The desktops whose portal back end is xdg-desktop-portal-wlr, as its own portal file lists them.
const QStringList wlrootsDesktops = {QStringLiteral("wlroots"), QStringLiteral("sway"),  QStringLiteral("Wayfire"),
                                     QStringLiteral("river"),   QStringLiteral("phosh"), QStringLiteral("Hyprland")};

CurrentDesktop::Family familyOf(const QString &name)
{
    if (name.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return CurrentDesktop::Family::Gnome;
    if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0
        || name.startsWith(QLatin1String("plasma"), Qt::CaseInsensitive))
        return CurrentDesktop::Family::Kde;
    if (wlrootsDesktops.contains(name, Qt::CaseInsensitive))
        return CurrentDesktop::Family::Wlroots;
    return CurrentDesktop::Family::Other;
}

}

CurrentDesktop::Family CurrentDesktop::family()
{
    // XDG_CURRENT_DESKTOP lists the desktop first and what it builds on after it ("ubuntu:GNOME"); DESKTOP_SESSION
    // may be the path of the session's file.
    QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    names << qEnvironmentVariable("XDG_SESSION_DESKTOP")
          << QFileInfo(qEnvironmentVariable("DESKTOP_SESSION")).fileName();
    for (const QString &name : std::as_const(names)) {
        const Family family = familyOf(name);
        if (family != Family::Other)
            return family;
    }
    return qEnvironmentVariableIsEmpty("SWAYSOCK") ? Family::Other : Family::Wlroots;
}
