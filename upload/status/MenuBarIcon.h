#pragma once

#include <QString>

// The status icon as the upload engine drives it: every change is queued on the main thread.
class MenuBarIcon
{
public:
    // "setStatusMenubarIcon" with iconName, e.g. "menu-success" or "menu-error".
    static void setStatus(const QString &iconName);
    // "updateMenuBarIcon" without payload.
    static void update();
};
