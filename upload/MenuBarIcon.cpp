/*
 * Asks the menu bar icon to show a named status or to refresh, by posting notifications from the
 * main thread, so callers may be on any thread.
 */
#include "upload/MenuBarIcon.h"

#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/base/NotificationCenter.h"
#include "upload/UploadStrings.h"

void MenuBarIcon::setStatus(const QString &iconName)
{
    Dispatch::main([iconName] {
        NotificationCenter::defaultCenter().post(CoreStrings::setStatusMenubarIcon,
                                                 {{UploadStrings::iconName, iconName}});
    });
}

void MenuBarIcon::update()
{
    Dispatch::main([] { NotificationCenter::defaultCenter().post(CoreStrings::updateMenuBarIcon); });
}
