/*
 * Passes each icon change to Dispatch::main, so the upload engine may call these from any thread.
 */
#include "upload/status/MenuBarIcon.h"

#include "core/CoreEvents.h"
#include "platform/base/Dispatch.h"

void MenuBarIcon::setStatus(const QString &iconName)
{
    Dispatch::main([iconName] { CoreEvents::setStatusMenubarIcon(iconName); });
}

void MenuBarIcon::update()
{
    Dispatch::main([] { CoreEvents::updateMenuBarIcon(); });
}
