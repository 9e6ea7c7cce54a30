// Turns launching at login on or off as the general pane does, for a given helper program.
//   login_switch HELPER on|off
#include "core/CoreStrings.h"
#include "core/app/QVLoginItemController.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    QVLoginItemController controller(CoreStrings::loginHelperIdentifier, arguments[1]);
    controller.setStartAtLogin(arguments[2] == QLatin1String("on"));
    return controller.enabled() ? 0 : 1;
}
